"""A real Wayland desktop for the tests: sway's headless backend, drawing with
pixman into memory, without input devices of its own and without XWayland.
sway refuses to run as root, so under root it runs as the unprivileged user
nobody, with a runtime folder of its own (mode 0700, as the protocol wants);
the program and the tools join it through WAYLAND_DISPLAY. Screenshots come
from grim, keys from wtype, the pointer from the tests' own virtual pointer
(wayland_pointer)."""
import glob
import io
import os
import shutil
import subprocess
import tempfile
import time

from PIL import Image

NOBODY = 65534


class WaylandSession:
    def __init__(self, pointer_program, width=1024, height=768):
        self.pointer_program = pointer_program
        self.width, self.height = width, height

    def __enter__(self):
        self.dir = tempfile.mkdtemp(prefix="orvalen-wayland-")
        os.chmod(self.dir, 0o755)
        self.runtime = os.path.join(self.dir, "runtime")
        os.mkdir(self.runtime, 0o700)
        config = os.path.join(self.dir, "sway.conf")
        with open(config, "w") as f:
            f.write("xwayland disable\n"
                    f"output HEADLESS-1 resolution {self.width}x{self.height}\n"
                    "default_border none\n"
                    "focus_follows_mouse no\n")
        os.chmod(config, 0o644)
        run_as = []
        if os.geteuid() == 0:
            os.chown(self.runtime, NOBODY, NOBODY)
            run_as = ["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups"]
        compositor_env = dict(HOME=self.dir, PATH=os.environ.get("PATH", "/usr/bin:/bin"),
                              XDG_RUNTIME_DIR=self.runtime, WLR_BACKENDS="headless",
                              WLR_LIBINPUT_NO_DEVICES="1", WLR_RENDERER="pixman")
        self.log = tempfile.TemporaryFile()
        self.compositor = subprocess.Popen([*run_as, "sway", "-c", config], env=compositor_env,
                                           stdout=self.log, stderr=self.log)
        socket = self._wait_for_socket()
        # The clients' environment: the desktop of a Wayland session, no X
        # server (so nothing can go through X by mistake), the program in
        # German as in the X tests.
        self.env = dict(os.environ, XDG_RUNTIME_DIR=self.runtime, WAYLAND_DISPLAY=socket,
                        XDG_SESSION_TYPE="wayland", LANGUAGE="de")
        for name in ("DISPLAY", "QT_QPA_PLATFORM", "LC_ALL", "LC_MESSAGES"):
            self.env.pop(name, None)
        return self

    def _wait_for_socket(self, timeout=20):
        end = time.time() + timeout
        while time.time() < end:
            if self.compositor.poll() is not None:
                break
            sockets = [s for s in glob.glob(os.path.join(self.runtime, "wayland-*")) if not s.endswith(".lock")]
            if sockets:
                # The socket exists before the compositor serves it: grim
                # answering tells that it does.
                name = os.path.basename(sockets[0])
                env = dict(XDG_RUNTIME_DIR=self.runtime, WAYLAND_DISPLAY=name)
                if subprocess.run(["grim", "-"], env=env, capture_output=True).returncode == 0:
                    return name
            time.sleep(0.1)
        self.log.seek(0)
        raise RuntimeError("sway did not start: " + self.log.read().decode(errors="replace")[-2000:])

    def __exit__(self, *exc):
        self.compositor.terminate()
        try:
            self.compositor.wait(10)
        except subprocess.TimeoutExpired:
            self.compositor.kill()
            self.compositor.wait()
        shutil.rmtree(self.dir, ignore_errors=True)

    def server_log(self):
        return self.compositor_log()

    def compositor_log(self):
        self.log.seek(0)
        return self.log.read().decode(errors="replace")

    def screenshot(self):
        png = subprocess.run(["grim", "-"], env=self.env, check=True, capture_output=True).stdout
        return Image.open(io.BytesIO(png)).convert("RGB")

    def keys(self, *names):
        """Keys pressed and released one after the other, by their keysym
        names; a pause before each, without which the first ones of a call
        can be lost."""
        args = ["wtype", "-s", "250"]
        for name in names:
            args += ["-k", name]
        subprocess.run(args, env=self.env, check=True, capture_output=True, timeout=30)

    def key_with(self, modifier, name):
        """One key with a modifier held (ctrl, shift, alt, logo)."""
        subprocess.run(["wtype", "-s", "250", "-M", modifier, "-k", name, "-m", modifier], env=self.env,
                       check=True, capture_output=True, timeout=30)

    def pointer(self, *actions):
        """The virtual pointer's actions (see WaylandPointer.cpp)."""
        subprocess.run([self.pointer_program, str(self.width), str(self.height), *map(str, actions)],
                       env=self.env, check=True, capture_output=True, timeout=60)

    def windows(self):
        """The compositor's windows: (application id or title, fullscreen),
        from its tree."""
        import json
        sockets = glob.glob(os.path.join(self.runtime, "sway-ipc.*.sock"))
        if not sockets:
            return []
        r = subprocess.run(["swaymsg", "-s", sockets[0], "-t", "get_tree", "-r"], env=self.env,
                           capture_output=True, text=True)
        if r.returncode != 0:
            return []
        found = []

        def walk(node):
            if node.get("type") in ("con", "floating_con") and node.get("pid"):
                found.append({"name": node.get("name") or "", "app_id": node.get("app_id"),
                              "shell": node.get("shell"), "fullscreen": node.get("fullscreen_mode", 0) == 1})
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child)
        walk(json.loads(r.stdout))
        return found

    def wait_for_window(self, name_part, timeout=30):
        end = time.time() + timeout
        while time.time() < end:
            for w in self.windows():
                if name_part in w["name"]:
                    return w
            time.sleep(0.2)
        raise RuntimeError(f"no window named like {name_part!r}; windows: {self.windows()}")
