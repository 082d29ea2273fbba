#!/usr/bin/env python3
"""Plays the game on the Linux console of a virtual machine and checks it
there: the screens, read exactly from the VGA text memory; Ctrl-C; the
terminal handed back; and the key matrix, typed as PC keys through the
kernel's keyboard driver, with the kernel's own keymap and with the one a
Debian console loads. scripts/test-linux-console prepares the kernel and
the initramfs and runs it:

    drive.py KERNEL INITRAMFS KEYS CACHE [--keymaps DIR]

KEYS is tests/keys/keys.txt. CACHE is where the verdict on KVM is kept (the
same kernel stalls under KVM on some hosts). With --keymaps, the keymaps the
game reads on the console are written to DIR as the unit tests' fixtures.
QEMU is ended on every way out, and dies with this process if it is killed.
"""
import ctypes
import json
import os
import queue
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

KERNEL, INITRAMFS, KEYS, CACHE = sys.argv[1:5]
KEYMAPS = sys.argv[6] if len(sys.argv) > 6 and sys.argv[5] == "--keymaps" else None

# The game's texts and the PC colours they come in (VGA attributes: the
# background in the high nibble, black here).
TITLE = {1: ("                        Vorlentis PRESENTS...", 0x02),
         2: ("                    Quorrin version 1.0", 0x04),
         6: ("                             By: Tuvrest", 0x01)}
PROMPT = "What level of speed can you handle[10 MAX]."
WHITE, YELLOW, CONSOLE_DEFAULT = 0x0F, 0x0E, 0x07
HOLD_MS = 20  # how long sendkey holds a key down

failures = []


def check(ok, what):
    print(("  ok    " if ok else "  FAIL  ") + what, flush=True)
    if not ok:
        failures.append(what)
    return ok


def die_with_parent():
    # QEMU must not outlive the driver, however it ends.
    ctypes.CDLL(None).prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG


class Machine:
    def __init__(self, accel, work):
        self.work = work
        self.qmp_path = os.path.join(work, f"qmp-{accel}")
        command = ["qemu-system-x86_64", "-machine", "pc", "-accel", accel, "-m", "256",
                   "-smp", "1", "-kernel", KERNEL, "-initrd", INITRAMFS,
                   "-append", "console=ttyS0 nomodeset vga=normal no-scroll quiet panic=-1",
                   "-vga", "std", "-display", "none", "-no-reboot", "-monitor", "none",
                   "-serial", "stdio", "-qmp", f"unix:{self.qmp_path},server=on,wait=off"]
        if accel == "kvm":
            command[command.index("-m"):command.index("-m")] = ["-cpu", "host"]
        self.process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.STDOUT, preexec_fn=die_with_parent)
        self.lines = queue.Queue()
        self.log = []
        threading.Thread(target=self._read_serial, daemon=True).start()
        self.qmp = None

    def _read_serial(self):
        for raw in self.process.stdout:
            line = raw.decode("latin-1").rstrip("\r\n")
            self.log.append(line)
            self.lines.put(line)
        self.lines.put(None)

    def expect(self, prefix, seconds):
        """The next answer of the guest that starts with @prefix."""
        deadline = time.monotonic() + seconds
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            try:
                line = self.lines.get(timeout=left)
            except queue.Empty:
                return None
            if line is None:
                return None
            if line.startswith("@" + prefix):
                return line[1 + len(prefix):].strip()

    def answers(self, prefix, end, seconds):
        """The answers @prefix up to the one @end, and what @end says."""
        got = []
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            line = self.expect("", deadline - time.monotonic())
            if line is None:
                break
            if line.startswith(end):
                return got, line[len(end):].strip()
            if line.startswith(prefix):
                got.append(line[len(prefix):])
        return got, None

    def command(self, line):
        self.process.stdin.write((line + "\n").encode())
        self.process.stdin.flush()

    def _qmp(self, execute, **arguments):
        if self.qmp is None:
            self.qmp = socket.socket(socket.AF_UNIX)
            self.qmp.settimeout(10)
            self.qmp.connect(self.qmp_path)
            self.qmp_file = self.qmp.makefile("rwb")
            self.qmp_file.readline()  # the greeting
            self._qmp("qmp_capabilities")
        self.qmp_file.write(json.dumps({"execute": execute, "arguments": arguments}).encode())
        self.qmp_file.flush()
        while True:
            reply = json.loads(self.qmp_file.readline())
            if "event" in reply:
                continue
            if "error" in reply:
                raise RuntimeError(f"QMP {execute}: {reply['error']}")
            return reply.get("return")

    def key(self, keys):
        said = self._qmp("human-monitor-command", **{"command-line": f"sendkey {keys} {HOLD_MS}"})
        if said:
            raise RuntimeError(f"sendkey {keys}: {said.strip()}")
        time.sleep(2 * HOLD_MS / 1000)  # the guest takes each key before the next

    def screen(self):
        """The 25 rows of the VGA text screen, each a list of (character, attribute)."""
        path = os.path.join(self.work, "vga")
        self._qmp("pmemsave", val=0xB8000, size=4000, filename=path)
        with open(path, "rb") as f:
            cells = f.read()
        return [[(chr(cells[2 * (80 * r + c)]), cells[2 * (80 * r + c) + 1]) for c in range(80)]
                for r in range(25)]

    def end(self):
        if self.qmp is not None:
            self.qmp.close()
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()


def text(row):
    return "".join(ch for ch, _ in row).rstrip(" \0")


def shown(screen):
    return {r: text(row) for r, row in enumerate(screen) if text(row)}


def wait_screen(machine, want, seconds, interval=0.01):
    """The first screen for which want(screen) holds, polled until the deadline."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        screen = machine.screen()
        if want(screen):
            return screen
        time.sleep(interval)
    return None


def colours_of(row, start=0):
    """The attributes of the row's characters other than blanks, from column start."""
    return {attr for ch, attr in row[start:] if ch not in " \0"}


def boot(work):
    """A machine that has come up: under KVM where it boots here, else TCG."""
    verdict = os.path.join(CACHE, "kvm-stalls-" + os.uname().release + "-" +
                           subprocess.run(["qemu-system-x86_64", "--version"],
                                          capture_output=True, text=True).stdout.split()[3])
    accels = ["tcg"]
    if os.access("/dev/kvm", os.R_OK | os.W_OK) and not os.path.exists(verdict):
        accels.insert(0, "kvm")
    for accel in accels:
        started = time.monotonic()
        machine = Machine(accel, work)
        if machine.expect("up", 15 if accel == "kvm" else 60) is not None:
            print(f"linux-console: booted under {accel.upper()} in "
                  f"{time.monotonic() - started:.1f} s", flush=True)
            return machine
        machine.end()
        if accel == "kvm":
            print("linux-console: the kernel stalled under KVM; TCG from now on", flush=True)
            os.makedirs(CACHE, exist_ok=True)
            open(verdict, "w").close()
        else:
            print("\n".join(machine.log[-30:]))
    return None


def play(machine, before):
    print("the screens of a game:", flush=True)
    machine.command("game")
    # The title's lines come one write each: the screen is taken once the
    # last of them is there.
    title = wait_screen(machine, lambda s: text(s[6]).strip() == TITLE[6][0].strip(), 30, 0.05)
    if not check(title is not None, "the title appears"):
        return
    check(shown(title) == {r: t for r, (t, _) in TITLE.items()},
          f"the title's texts in their places: {shown(title)}")
    for r, (_, colour) in TITLE.items():
        check(colours_of(title[r]) == {colour}, f"title row {r + 1} in colour {colour:02X}")
    check(all(attr & 0xF0 == 0 for row in title for _, attr in row), "on black everywhere")
    machine.key("spc")  # waits in the queue until the title's pause is over
    prompt = wait_screen(machine, lambda s: text(s[0]) == PROMPT, 20, 0.05)
    if not check(prompt is not None, "the speed prompt follows the title"):
        return
    check(shown(prompt) == {0: PROMPT} and colours_of(prompt[0]) == {WHITE},
          "the prompt alone, in white (0F)")
    machine.key("0")
    echoed = wait_screen(machine, lambda s: text(s[1]) == "0", 5)
    check(echoed is not None and colours_of(echoed[1]) == {WHITE}, "the level typed, in white")
    machine.key("ret")

    def digit_alone(s):
        return len(shown(s)) == 1 and shown(s).get(0, "") in list("0123456789")
    digit = wait_screen(machine, digit_alone, 10)
    if not check(digit is not None, "a digit alone on the screen"):
        return
    d = shown(digit)[0]
    check(colours_of(digit[0]) == {WHITE}, f"the digit {d} in white, top left")
    check(wait_screen(machine, lambda s: not shown(s), 5) is not None,
          "the screen cleared for the answer")
    machine.key(d)
    echo = wait_screen(machine, lambda s: shown(s) == {0: d}, 3, 0.002)
    check(echo is not None and colours_of(echo[0]) == {YELLOW}, f"the answer {d} echoed in yellow (0E)")
    # Round 2's first answer, wrong: typed ahead, it waits for the sequence.
    machine.key(str((int(d) + 1) % 10))
    score = wait_screen(machine, lambda s: text(s[0]) == "Your score is 1", 20, 0.05)
    check(score is not None and shown(score) == {0: "Your score is 1"} and
          colours_of(score[0]) == {YELLOW}, "the score alone, in yellow: Your score is 1")
    check(machine.expect("exit", 10) == "0", "the game ends with status 0")
    after = machine.screen()
    check(shown(after) == {0: "Your score is 1"}, "the score stays on the screen after the end")
    machine.command("stty")
    check(machine.expect("stty", 10) == before, "the terminal's modes handed back (stty)")
    machine.command("print after")
    machine.expect("printed", 10)
    row = machine.screen()[1]
    check(text(row) == "after" and colours_of(row) == {CONSOLE_DEFAULT},
          "text after the end in the console's own colours (07), on the next line")
    machine.command("read 4")
    machine.expect("reading", 10)
    machine.key("up")
    machine.key("kp_1")
    check(machine.expect("read", 10) == "1b5b4131",
          "cursor keys and keypad handed back in their normal modes (Up, keypad 1)")


def break_off(machine, before):
    print("Ctrl-C:", flush=True)
    machine.command("game")
    if not check(wait_screen(machine, lambda s: "Vorlentis" in text(s[1]), 30, 0.05) is not None,
                 "the title appears"):
        return
    machine.key("ctrl-c")
    check(machine.expect("exit", 15) == "255", "Ctrl-C ends the game with status 255")
    check("^C" in "\n".join(shown(machine.screen()).values()), "^C is shown")
    machine.command("stty")
    check(machine.expect("stty", 10) == before, "the terminal's modes handed back (stty)")


# The names of keys.txt's xdotool column as QEMU's sendkey names them.
SENDKEY = {"Up": "up", "Down": "down", "Left": "left", "Right": "right", "Home": "home",
           "End": "end", "Insert": "insert", "Delete": "delete", "Prior": "pgup",
           "Next": "pgdn", "Return": "ret", "KP_Enter": "kp_enter", "BackSpace": "backspace",
           "Tab": "tab", "Escape": "esc"}


def sendkey_name(xdotool):
    parts = xdotool.split("+")
    key = parts[-1]
    key = SENDKEY.get(key, key.lower())
    return "-".join(parts[:-1] + [key])


def matrix(machine, name):
    keys = []
    with open(KEYS) as f:
        for line in f:
            fields = [field.strip() for field in line.split("|")]
            if not line.startswith("#") and len(fields) >= 5:
                keys.append(sendkey_name(fields[1]))
    machine.command(f"record {name}")
    if not check(machine.expect("ready", 30) is not None, f"{name}: the recorder started"):
        return
    for key in keys:
        if key == "esc":
            time.sleep(0.3)  # an Esc is told by the pause after it
            machine.key(key)
            time.sleep(0.3)
        else:
            machine.key(key)
        machine.key("ctrl-bracket_right")
    machine.key("ctrl-g")
    check(machine.expect("recorded", 30) == "0", f"{name}: the recorder ended")
    lines, status = machine.answers("matrix ", "matrix-status", 60)
    print("\n".join(lines))
    check(status == "0", f"{name}: every key as the PC reports it, or an exception listed")


def dump_keymap(machine, name):
    machine.command("keymap")
    lines, status = machine.answers("keymap ", "keymap-status", 20)
    if KEYMAPS and status == "0":
        with open(os.path.join(KEYMAPS, name + ".txt"), "w") as f:
            f.write("\n".join(lines) + "\n")


def main():
    with tempfile.TemporaryDirectory() as work:
        machine = boot(work)
        if machine is None:
            print("linux-console: the virtual machine did not come up")
            return 1
        try:
            machine.key("num_lock")  # the keypad's digits
            machine.command("stty")
            before = machine.expect("stty", 10)
            play(machine, before)
            break_off(machine, before)
            print("the key matrix, the kernel's keymap:", flush=True)
            dump_keymap(machine, "kernel")
            matrix(machine, "linux-vt")
            print("the key matrix, Debian's keymap (console-setup's us):", flush=True)
            machine.command("loadkmap debian-us.bkeymap")
            check(machine.expect("loaded", 10) == "0", "Debian's keymap loaded")
            dump_keymap(machine, "debian-us")
            matrix(machine, "linux-vt-us")
            machine.command("off")
            machine.process.wait(timeout=30)
        finally:
            machine.end()
    if failures:
        print(f"linux-console: {len(failures)} checks failed: " + "; ".join(failures))
        return 1
    print("linux-console: every check passed on the real console")
    return 0


if __name__ == "__main__":
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    sys.exit(main())
