"""What the Python benchmarks share: a whole process run and measured."""
import os
import subprocess
import time


def run(args, env):
    """Wall seconds and peak resident MiB of a whole process."""
    start = time.monotonic()
    p = subprocess.Popen(args, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(p.pid, 0)
    wall = time.monotonic() - start
    if status != 0:
        raise RuntimeError(f"{args} failed: {p.stderr.read().decode()[-500:]}")
    return wall, usage.ru_maxrss / 1024
