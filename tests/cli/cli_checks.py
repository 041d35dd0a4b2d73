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

    def done(self):
        """The test's exit status, after the summary."""
        print(f"{len(self.failures)} failed", flush=True)
        return 1 if self.failures else 0
