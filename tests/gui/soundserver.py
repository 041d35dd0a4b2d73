"""A sound server of a test's own, as a desktop has one: PipeWire, its
session manager (WirePlumber) and its PulseAudio server (pipewire-pulse),
each in a runtime folder and on a session bus of their own, playing into a
null sink whose monitor the test can record. Works as root and as any user.
"""
import os
import shutil
import subprocess
import tempfile
import time

from xsession import bare_session_bus

SINK = "orvalen_test"
RECORD_RATE = 8000  # the recording: mono, 16 bits, 8000 samples a second


class SoundServer:
    def __init__(self, timeout=15):
        self.dir = tempfile.mkdtemp(prefix="orvalen-sound-")
        os.chmod(self.dir, 0o700)
        self.processes = []
        base = {k: v for k, v in os.environ.items() if not k.startswith(("PULSE_", "PIPEWIRE_", "DBUS_"))}
        base.update(XDG_RUNTIME_DIR=self.dir, HOME=self.dir, XDG_CONFIG_HOME=os.path.join(self.dir, "config"),
                    XDG_STATE_HOME=os.path.join(self.dir, "state"))
        bus, address = bare_session_bus(base)
        self.processes.append(bus)
        base["DBUS_SESSION_BUS_ADDRESS"] = address
        self.logs = {}
        try:
            started = time.time()
            for program in ("pipewire", "wireplumber", "pipewire-pulse"):
                log = open(os.path.join(self.dir, program + ".log"), "w+b")
                self.logs[program] = log
                self.processes.append(subprocess.Popen([program], env=base, stdout=log, stderr=log))
                # The session manager gives up at once when PipeWire is not
                # listening yet, and without it no sink becomes the default.
                while program == "pipewire" and not os.path.exists(os.path.join(self.dir, "pipewire-0")):
                    if time.time() - started > timeout:
                        raise RuntimeError(f"PipeWire did not start: {self.log_tail()}")
                    time.sleep(0.02)
            # What a client of the server needs.
            self.env = {"XDG_RUNTIME_DIR": self.dir, "PULSE_SERVER": f"unix:{self.dir}/pulse/native"}
            self.tool_env = dict(base, **self.env)
            while subprocess.run(["pactl", "info"], env=self.tool_env, capture_output=True).returncode != 0:
                if time.time() - started > timeout:
                    raise RuntimeError(f"the sound server did not start: {self.log_tail()}")
                time.sleep(0.1)
            self.pactl("load-module", "module-null-sink", f"sink_name={SINK}")
            # The sink comes a moment after the module's load.
            while SINK not in self.pactl("list", "short", "sinks"):
                if time.time() - started > timeout:
                    raise RuntimeError(f"the null sink did not come: {self.log_tail()}")
                time.sleep(0.05)
            # The default is kept by the session manager, which may not
            # have taken up its duties yet: the server refuses it until then.
            while subprocess.run(["pactl", "set-default-sink", SINK], env=self.tool_env, capture_output=True,
                                 timeout=10).returncode != 0:
                if time.time() - started > timeout:
                    raise RuntimeError(f"the null sink cannot be made the default: {self.log_tail()}")
                time.sleep(0.05)
        except Exception:
            self.close()
            raise

    def stop_pulse_server(self):
        """Ends the PulseAudio server alone, as a crash of it would: its
        clients lose their connection."""
        pulse = self.processes[-1]
        pulse.terminate()
        pulse.wait(10)

    def pactl(self, *args):
        return subprocess.run(["pactl", *args], env=self.tool_env, check=True, capture_output=True, text=True,
                              timeout=10).stdout

    def log_tail(self):
        out = []
        for program, log in self.logs.items():
            log.seek(0)
            out.append(f"{program}: {log.read().decode(errors='replace')[-600:]}")
        return "; ".join(out)

    def record(self, path):
        """Records what the sink plays into path (raw samples), until the
        process returned is terminated."""
        return subprocess.Popen(["parec", "-d", SINK + ".monitor", "--raw", "--format=s16le", "--channels=1",
                                 f"--rate={RECORD_RATE}", "--latency-msec=20", path], env=self.tool_env)

    def close(self):
        for p in reversed(self.processes):
            p.terminate()
            try:
                p.wait(10)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()
        for log in self.logs.values():
            log.close()
        shutil.rmtree(self.dir, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def loudness(path, window=0.02):
    """The recording's loudness (root mean square, 0-32767) in windows of
    that many seconds."""
    import array
    samples = array.array("h")
    with open(path, "rb") as f:
        data = f.read()
    samples.frombytes(data[:len(data) // 2 * 2])
    n = max(1, int(window * RECORD_RATE))
    return [(sum(s * s for s in samples[i:i + n]) / n) ** 0.5 for i in range(0, len(samples) - n + 1, n)]
