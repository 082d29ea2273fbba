"""What a stage written in Python shares with the shell scripts'
scripts/lib/prelude.sh and scripts/lib/xvfb.sh:

    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
    import stage

    stage.needs("terminals")          # scripts/setup: installed as root, else named
    mark = stage.begin("test-name")   # the mark of everything it starts
    ...
    ok = stage.nothing_left(mark)     # and ends what is still running
"""
import os
import subprocess
import sys
import time

SCRIPTS = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LEFT_RUNNING = os.path.join(SCRIPTS, "lib", "left-running")


def needs(*purposes):
    """Makes sure the Debian packages of each purpose are there; the stage
    stops when they are not (scripts/setup has said what is missing)."""
    if subprocess.run([os.path.join(SCRIPTS, "setup"), *purposes]).returncode != 0:
        sys.exit(1)


def begin(name):
    """Marks everything this process starts from now on, however it is
    started, in its environment; returns the mark."""
    mark = f"{name}.{os.getpid()}.{int(time.time())}"
    os.environ["QUORRIN_STAGE"] = mark
    return mark


def nothing_left(mark):
    """True if nothing marked `mark` is still running; names and ends the
    rest."""
    env = dict(os.environ)
    env.pop("QUORRIN_STAGE", None)
    return subprocess.run([LEFT_RUNNING, mark], env=env).returncode == 0


def start_xvfb(size, env):
    """An X display of the caller's own: Xvfb picks a free number and writes
    it once it takes connections. Returns the process and ":N", or the
    process and None if it did not start; the caller ends the process."""
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", size,
                             "-nolisten", "tcp"], env=env, stderr=subprocess.DEVNULL,
                            pass_fds=(write_end,))
    os.close(write_end)
    with os.fdopen(read_end) as numbers:
        number = numbers.readline().strip()
    return xvfb, (":" + number if number else None)
