"""The checks of the command-line tools' tests: each printed as it is made;
a failed one counted, and the pictures given with it, (file name, image)
pairs, saved for a look in $TEST_OUTPUT_DIR/<test>, else in
test-output/<test> of the folder the test runs in."""
import os


class Checks:
    def __init__(self, name):
        self.failures = []
        base = os.environ.get("TEST_OUTPUT_DIR") or os.path.join(os.getcwd(), "test-output")
        self.folder = os.path.join(base, name)

    def __call__(self, condition, what, pictures=()):
        print(("ok   " if condition else "FAIL ") + what, flush=True)
        if not condition:
            self.failures.append(what)
            os.makedirs(self.folder, exist_ok=True)
            for name, image in pictures:
                path = os.path.join(self.folder, name)
                image.save(path)
                print("     picture:", path, flush=True)
        return condition

    def refused(self, tool, result, path, reason, out):
        """A tool's run on path refused it as a user sees it: exit 1, one
        line on standard error naming the tool and the file and holding
        reason, and no output file out."""
        lines = result.stderr.splitlines()
        name = os.path.basename(path)
        self(result.returncode == 1 and len(lines) == 1 and lines[0].startswith(f"{tool}: {path}: ")
             and reason in lines[0], f"{name} is refused with one line ({result.returncode}: {result.stderr.strip()})")
        self(not os.path.exists(out), f"and nothing is written for {name}")

    def done(self):
        """The test's exit status, after the summary."""
        print(f"{len(self.failures)} failed", flush=True)
        return 1 if self.failures else 0
