"""An X server of the test's own (Xvfb), a program started in it, and the
means to drive and look at it: xdotool for input, ImageMagick's import for
screenshots, Pillow to read them."""
import io
import os
import random
import select
import shutil
import subprocess
import tempfile
import time
import traceback

from PIL import Image, ImageChops, ImageStat


class XSession:
    """depth: the screen's colour depth; window_manager: start openbox on it."""

    def __init__(self, width=1024, height=768, depth=24, window_manager=False):
        # A display number of our own from a wide range, rather than the
        # server's first free one: two tests starting servers at the same
        # moment would race for that one.
        rng = random.Random(os.getpid() ^ int(time.time() * 1000))
        for _ in range(20):
            number = rng.randrange(100, 900)
            if os.path.exists(f"/tmp/.X{number}-lock"):
                continue
            self.log = tempfile.TemporaryFile()
            self.server = subprocess.Popen(
                ["Xvfb", f":{number}", "-screen", "0", f"{width}x{height}x{depth}", "-nolisten", "tcp"],
                stdout=subprocess.DEVNULL, stderr=self.log)
            self.display = f":{number}"
            # The program speaks German here, as on a German desktop, by the
            # language list (LANGUAGE) that such desktops set beside LANG.
            # A German LANG or LC_* itself would need that locale installed:
            # without it the C library falls back to plain ASCII for every
            # category, and xdotool no longer matches the window names' umlauts.
            # A test of another language sets its own.
            self.env = dict(os.environ, DISPLAY=self.display, QT_QPA_PLATFORM="xcb", LANGUAGE="de")
            for name in ("WAYLAND_DISPLAY", "LC_ALL", "LC_MESSAGES"):
                self.env.pop(name, None)
            # No sound server but the one a test starts (see soundserver.py):
            # never the desktop's, which would play the tests' videos aloud.
            self.env["PULSE_SERVER"] = "unix:/nonexistent/orvalen-test-sound"
            if self._wait_until_ready():
                try:
                    self._start_session_bus()
                    self.wm = self._start_window_manager() if window_manager else None
                except Exception:
                    self.server.kill()
                    self.server.wait()
                    raise
                return
            self.server.kill()
            self.server.wait()
        raise RuntimeError("no X server could be started")

    def _start_window_manager(self, timeout=30):
        # openbox with its default configuration and no session: new windows
        # get the focus, decorated, placed by the manager. Now and then, on a
        # busy machine, it ends at once with status 1 right after the server
        # came up; a second start then works, so it gets three.
        home = tempfile.mkdtemp(prefix="openbox-home-")
        why = ""
        for _ in range(3):
            log = tempfile.TemporaryFile()
            wm = subprocess.Popen(["openbox", "--sm-disable"], env=dict(self.env, HOME=home, XDG_CONFIG_HOME=home),
                                  stdout=subprocess.DEVNULL, stderr=log)
            end = time.time() + timeout
            while time.time() < end and wm.poll() is None:
                r = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env, capture_output=True,
                                   text=True)
                if "window id" in r.stdout:
                    return wm
                time.sleep(0.1)
            if wm.poll() is None:
                wm.kill()
            wm.wait()
            log.seek(0)
            why = f"exit {wm.returncode}: {log.read().decode(errors='replace')[-500:]}"
            time.sleep(0.5)
        raise RuntimeError(f"openbox did not start ({why})")

    def _wait_until_ready(self, timeout=30):
        end = time.time() + timeout
        while time.time() < end:
            if self.server.poll() is not None:
                return False  # the number was taken after all
            if subprocess.run(["xdotool", "getdisplaygeometry"], env=self.env, capture_output=True).returncode == 0:
                return True
            time.sleep(0.1)
        return False

    def _start_session_bus(self):
        """A D-Bus session bus of this display's own, as a desktop session
        has. Without one, Qt asks for the session bus as it makes the menu
        bar and can find another test's, or a stale one, and wait for its
        answer for ever (seen under the sanitizers: the program stopped
        before its window, in QDBusConnection::sessionBus)."""
        self.bus = None
        if not shutil.which("dbus-daemon"):
            self.env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=/nonexistent/orvalen-test-bus"
            return
        self.bus, self.env["DBUS_SESSION_BUS_ADDRESS"] = bare_session_bus(self.env)

    def close(self):
        if getattr(self, "wm", None):
            self.wm.terminate()
            self.wm.wait(10)
        if getattr(self, "bus", None):
            self.bus.terminate()
            self.bus.wait(10)
        self.server.terminate()
        self.server.wait(10)

    def __enter__(self):
        return self

    def server_log(self):
        self.log.seek(0)
        return self.log.read().decode(errors="replace") + f"\n(server running: {self.server.poll() is None})\n"

    def __exit__(self, *exc):
        self.close()

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *map(str, args)], env=self.env, check=True, capture_output=True,
                              text=True).stdout

    def screenshot(self, window="root"):
        """The screen, or one window's contents (its client area, without the
        window manager's frame)."""
        png = subprocess.run(["import", "-window", str(window), "png:-"], env=self.env, check=True,
                             capture_output=True).stdout
        return Image.open(io.BytesIO(png)).convert("RGB")

    def wait_for_window(self, name, timeout=20):
        end = time.time() + timeout
        while time.time() < end:
            r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name], env=self.env,
                               capture_output=True, text=True)
            if r.returncode == 0 and r.stdout.strip():
                return r.stdout.split()[0]
            time.sleep(0.1)
        raise RuntimeError(f"no window named {name!r}")

    def window_shown(self, window):
        """Whether that very window is still mapped (not one of its name)."""
        r = subprocess.run(["xwininfo", "-id", str(window)], env=self.env, capture_output=True, text=True)
        return r.returncode == 0 and "IsViewable" in r.stdout

    def wait_closed(self, window, timeout):
        """Waits up to timeout seconds for window to go; whether it went."""
        end = time.time() + timeout
        while time.time() < end and self.window_shown(window):
            time.sleep(0.1)
        return not self.window_shown(window)

    def menus(self, pid):
        """The menus that program pid shows: its pop-up windows, which the
        window manager does not manage (override-redirect). Their window
        type is no help: Qt gives a menu opened a second time a new window
        of the normal type."""
        r = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)], env=self.env,
                           capture_output=True, text=True)
        shown = []
        for window in r.stdout.split():
            info = subprocess.run(["xwininfo", "-id", window], env=self.env, capture_output=True, text=True).stdout
            if "Override Redirect State: yes" in info and "IsViewable" in info:
                shown.append(window)
        return shown

    def open_menu(self, window, pid, key, tries=3, focus=True):
        """A menu of window opened by key (alt+h), waited for until it is on
        screen: a key meant for the menu that came before it would go to the
        window itself (Escape closes the program, a letter picks a
        projection). focus: give window the focus first (not where the test
        is whether it has it)."""
        for _ in range(tries):
            if focus:
                self.xdotool("windowfocus", "--sync", window)
            self.xdotool("key", key)
            if until(lambda: self.menus(pid), 5):
                return
        raise RuntimeError(f"no menu after {key}")

    def through_menu(self, window, pid, key, *entries):
        """A menu opened by key and its entries picked by their letters, each
        pressed once what the one before opened is on screen; the last one
        acts, and the menus are waited for until they are gone."""
        self.open_menu(window, pid, key)
        for n, entry in enumerate(entries):
            shown = len(self.menus(pid))
            self.xdotool("key", entry)
            if n < len(entries) - 1 and not until(lambda: len(self.menus(pid)) > shown, 5):
                raise RuntimeError(f"no submenu after {key} {' '.join(entries[:n + 1])}")
        if not until(lambda: not self.menus(pid), 5):
            raise RuntimeError(f"the menus stayed after {key} {' '.join(entries)}")

    def close_menus(self, pid):
        """Escape until no menu of program pid is on screen (one Escape per
        level); whether they went."""
        for _ in range(3):
            if not self.menus(pid):
                return True
            self.xdotool("key", "Escape")
            until(lambda: not self.menus(pid), 5)
        return not self.menus(pid)

    def still(self, window="root", box=None, timeout=30):
        """A screenshot once two in a row agree: a glide or a redraw is over.
        box: the part compared (all of it, if None)."""
        end = time.time() + timeout
        last = self.screenshot(window)
        while time.time() < end:
            time.sleep(0.3)
            shot = self.screenshot(window)
            if not differs(last, shot, box or (0, 0, shot.width, shot.height), 0.2):
                return shot
            last = shot
        return last

    def drawn(self, window="root", box=None, timeout=30):
        """A screenshot once something is drawn inside box (not all of it
        black) and two in a row agree: a window is up, its opening
        animation over, however long that takes on this machine."""
        def lit():
            shot = self.screenshot(window)
            return max(high for _, high in shot.crop(box or (0, 0, shot.width, shot.height)).getextrema()) > 40
        until(lit, timeout)
        return self.still(window, box, timeout)

    def differing(self, before, box, window="root", timeout=30, threshold=8.0):
        """The first screenshot that differs from before inside box; the
        last one taken when none did within timeout."""
        shot = self.screenshot(window)
        end = time.time() + timeout
        while not differs(before, shot, box, threshold) and time.time() < end:
            time.sleep(0.1)
            shot = self.screenshot(window)
        return shot

    def changed(self, before, box, window="root", timeout=30, threshold=8.0):
        """A screenshot once the screen inside box differs from before and
        has come to rest again: what an input set going has played out. On
        a loaded machine the input can be taken late: two screenshots that
        agree before then tell nothing. The last screenshot when nothing
        changed within timeout."""
        shot = self.differing(before, box, window, timeout, threshold)
        return self.still(window, box, timeout) if differs(before, shot, box, threshold) else shot

    def press_in(self, window, *keys):
        """Gives window the focus, as a click would, and presses keys in it."""
        self.xdotool("windowfocus", "--sync", window)
        for key in keys:
            self.xdotool("key", key)

    def open_through_dialog(self, path, keep_folder):
        """Ctrl+O and the path typed into the Open dialog (see through_dialog)."""
        self.through_dialog("ctrl+o", "Öffnen", path, keep_folder)

    def through_dialog(self, keys, title, path, keep_folder):
        """The keys in the focused window, the path typed into the file
        dialog titled title that they show, and Return. On a loaded machine
        the dialog's completer can still be open when Return comes, and take
        it: Return again while the dialog stays. Keys typed while the window
        manager still moves the focus to the new dialog can go astray, and a
        completion that comes late can change the name typed: a dialog
        still open after that is closed (with its message, if it shows
        one), the screen kept in keep_folder for a look, and the whole step
        made once more."""
        owner = self.xdotool("getwindowfocus").strip()
        for attempt in range(2):
            if attempt:
                self.xdotool("windowfocus", "--sync", owner)
            self.xdotool("key", keys)
            dialog = self.wait_for_window(f"^{title}$")
            self.xdotool("windowfocus", "--sync", dialog)
            # Whatever the name field holds is replaced (a completion that
            # came late on a loaded machine could otherwise stay in it).
            self.xdotool("key", "ctrl+a")
            self.xdotool("type", "--delay", "5", path)
            for _ in range(3):
                self.xdotool("key", "Return")
                if self.wait_closed(dialog, 3):
                    return
            os.makedirs(keep_folder, exist_ok=True)
            kept = os.path.join(keep_folder, f"dialog-stayed-{time.monotonic():.0f}.png")
            self.screenshot().save(kept)
            print(f"     the dialog {title} stayed open after {path} was typed; the screen: {kept}", flush=True)
            # The first Escape may only close the dialog's own message (a
            # name it could not find); the next ones close the dialog.
            for _ in range(3):
                self.press_in(dialog, "Escape")
                if self.wait_closed(dialog, 1):
                    break
            time.sleep(0.5)
        raise RuntimeError(f"the dialog {title} did not take {path}")


def bare_session_bus(env):
    """A session bus that starts no services on demand (the accessibility
    bus, dconf), so that the programs behave as they did without one:
    (its process, its address)."""
    config = os.path.join(tempfile.mkdtemp(prefix="orvalen-bus-"), "session.conf")
    with open(config, "w", encoding="utf-8") as f:
        f.write('<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"\n'
                ' "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">\n'
                "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen>"
                '<policy context="default"><allow send_destination="*" eavesdrop="true"/>'
                '<allow eavesdrop="true"/><allow own="*"/></policy></busconfig>\n')
    bus = subprocess.Popen(["dbus-daemon", f"--config-file={config}", "--nofork", "--nopidfile", "--print-address=1"],
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, env=env)
    address = bus.stdout.readline().strip()
    if not address:
        bus.kill()
        raise RuntimeError("no session bus could be started")
    return bus, address


class Program:
    """A program whose standard output is read line by line. Its standard
    error goes to a file rather than a pipe: a pipe nobody reads while the
    program runs stops the program once it is full (a sanitizer's report,
    a driver's warnings), and a file outlives the program for a look after
    a failure. Where a Checks object keeps the test's output, the file is in
    its folder (programs/), with the lines read from standard output beside
    it once the program is finished or killed."""

    logs = None  # the folder of the programs' output, set by Checks
    _count = 0

    def __init__(self, args, env):
        self.lines = []
        self._partial = b""
        Program._count += 1
        name = f"{Program._count:02d}-{os.path.basename(args[0])}"
        self._stdout_path = os.path.join(Program.logs, name + ".stdout") if Program.logs else None
        # Now and then, on a loaded machine, a client's connection to Xvfb is
        # refused although the server runs; the program then ends at once
        # saying so. That is the test machine's hiccup, not the program's:
        # start it again.
        for attempt in range(3):
            if Program.logs:
                path = os.path.join(Program.logs, name + ".stderr")
            else:
                handle, path = tempfile.mkstemp(prefix="orvalen-", suffix=".stderr")
                os.close(handle)
            head = (" ".join(map(str, args)) + "\n").encode()
            with open(path, "wb") as f:
                f.write(head)
            self._head = len(head)  # the command line, not the program's output
            # The program appends through a file description of its own, and
            # the test reads through another: with one shared, a read's seek
            # to the start moved where the program wrote, and a line it wrote
            # meanwhile overwrote the first ones.
            err = open(path, "ab")
            self._err = open(path, "rb")
            if not Program.logs:
                os.unlink(path)  # gone with the last description
            try:
                self.process = subprocess.Popen(args, env=env, stdout=subprocess.PIPE, stderr=err)
            finally:
                err.close()
            try:
                self.process.wait(1.0)
            except subprocess.TimeoutExpired:
                return
            if "could not connect to display" not in self.stderr():
                return
            print(f"note: {args[0]} could not connect to the X server; starting it again", flush=True)
            self._err.close()

    def wait_line(self, prefix, timeout=20, within=False):
        """The first line that starts with prefix (or holds it, within)."""
        # Raw reads of the pipe: a buffered readline would take in lines that
        # select() then no longer reports.
        end = time.time() + timeout
        fd = self.process.stdout.fileno()
        while time.time() < end:
            for line in self.lines:
                if (prefix in line) if within else line.startswith(prefix):
                    return line
            ready, _, _ = select.select([fd], [], [], 0.2)
            if ready:
                chunk = os.read(fd, 65536)
                if chunk:
                    self._partial += chunk
                    *complete, self._partial = self._partial.split(b"\n")
                    self.lines += [c.decode(errors="replace") for c in complete]
                elif self.process.poll() is not None:
                    break
        raise AssertionError(f"no line {prefix!r}; got {self.lines}; exit {self.process.poll()}; "
                             f"stderr: {self.stderr()[-3000:]}")

    def finish(self, timeout=20):
        out, _ = self.process.communicate(timeout=timeout)
        self.lines += (self._partial + out).decode(errors="replace").splitlines()
        self._partial = b""
        self._keep_stdout()
        return self.process.returncode

    def stderr(self):
        self._err.seek(self._head)
        return self._err.read().decode(errors="replace")

    def keep_stacks(self):
        """For a program that is still running but stuck: every thread's
        stack, taken with gdb where it is installed, kept beside the
        program's output (its path; None when none could be taken)."""
        if self.process.poll() is not None or not shutil.which("gdb") or not self._stdout_path:
            return None
        try:
            r = subprocess.run(["gdb", "-p", str(self.process.pid), "-batch", "-ex", "thread apply all bt"],
                               capture_output=True, text=True, timeout=120)
        except subprocess.TimeoutExpired:
            return None
        path = self._stdout_path[:-len(".stdout")] + ".stacks"
        with open(path, "w", encoding="utf-8") as f:
            f.write(r.stdout + r.stderr)
        return path

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
            self._keep_stdout()

    def _keep_stdout(self):
        if self._stdout_path:
            with open(self._stdout_path, "w", encoding="utf-8") as f:
                f.write("\n".join(self.lines) + f"\n[exit status {self.process.returncode}]\n")


def differs(a, b, box, threshold=8.0):
    """Mean absolute difference of two screenshots inside box, above threshold."""
    return mean_difference(a.crop(box), b.crop(box)) > threshold


def mean_difference(a, b):
    """The mean absolute difference of two pictures of one size, over all
    their pixels and channels."""
    bands = ImageStat.Stat(ImageChops.difference(a, b)).mean
    return sum(bands) / len(bands)


def until(condition, timeout=30, interval=0.1):
    """condition's first true answer within timeout, else its last one."""
    end = time.time() + timeout
    while True:
        value = condition()
        if value or time.time() >= end:
            return value
        time.sleep(interval)


def settle(seconds=1.6):
    """Long enough for an animation of 52 ticks of 20 ms to arrive."""
    time.sleep(seconds)


def drag(x, start, dx, steps=6, modifier=None):
    """A left-button drag from start, dx pixels to the right, in steps."""
    if modifier:
        x.xdotool("keydown", modifier)
    x.xdotool("mousemove", *start)
    x.xdotool("mousedown", 1)
    for i in range(steps + 1):
        x.xdotool("mousemove", start[0] + dx * i // steps, start[1])
        time.sleep(0.03)
    x.xdotool("mouseup", 1)
    if modifier:
        x.xdotool("keyup", modifier)


class Home:
    """Fresh XDG folders for one start of the program."""

    def __init__(self, root, name):
        self.dir = os.path.join(root, name)
        self.env = dict(XDG_CONFIG_HOME=os.path.join(self.dir, "config"),
                        XDG_DATA_HOME=os.path.join(self.dir, "data"),
                        XDG_CACHE_HOME=os.path.join(self.dir, "cache"))
        for d in self.env.values():
            os.makedirs(d, exist_ok=True)

    def read(self, *parts):
        with open(os.path.join(self.dir, *parts), encoding="utf-8") as f:
            return f.read()

    def user_hive(self):
        return self.read("config", "TessalyCAD", "user.reg")

    def classes_hive(self):
        return self.read("data", "TessalyCAD", "classes.reg")


class Checks:
    """Each check printed as it is made. A failed one is counted, and the
    pictures given with it, (file name, image) pairs, are saved, so that a
    failure can be looked at rather than guessed from a pixel. The folder
    is $TEST_OUTPUT_DIR/<test>, else test-output/<test> in the folder the
    test runs in (ctest runs each test in its build folder): it outlives
    the run, holds only this run's output, and keeps the programs' output
    beside the pictures (programs/). A run without failures leaves nothing
    there; a failed one prints where to look."""

    def __init__(self, name):
        self.failures = []
        base = os.environ.get("TEST_OUTPUT_DIR") or os.path.join(os.getcwd(), "test-output")
        self.folder = os.path.join(base, name)
        shutil.rmtree(self.folder, ignore_errors=True)
        Program.logs = os.path.join(self.folder, "programs")
        os.makedirs(Program.logs)

    def __call__(self, condition, what, pictures=()):
        print(("ok   " if condition else "FAIL ") + what, flush=True)
        if not condition:
            self.failures.append(what)
            for name, image in pictures:
                path = os.path.join(self.folder, name)
                image.save(path)
                print("     picture:", path, flush=True)
        return condition

    def step(self, step, *args, session=None):
        """Runs one step of a test. A step that breaks is a failure, and the
        steps after it still run; the screen as it was, the traceback and
        the display server's log are kept."""
        try:
            step(*args)
        except Exception as e:
            name = step.__name__
            pictures = []
            if session is not None:
                try:
                    pictures.append((f"{name}-screen.png", session.screenshot()))
                except Exception as why:
                    print(f"     no screenshot: {why}", flush=True)
            self(False, f"{name}: {e}", pictures)
            with open(os.path.join(self.folder, f"{name}-traceback.txt"), "w", encoding="utf-8") as f:
                traceback.print_exc(file=f)
            if session is not None:
                with open(os.path.join(self.folder, f"{name}-server.log"), "w", encoding="utf-8") as f:
                    f.write(session.server_log())

    def done(self):
        """The test's exit status, after the summary."""
        print(f"{len(self.failures)} failed", flush=True)
        if not self.failures:
            shutil.rmtree(self.folder, ignore_errors=True)
            return 0
        print(f"what the failed run saw (screenshots, the programs' output): {self.folder}", flush=True)
        return 1
