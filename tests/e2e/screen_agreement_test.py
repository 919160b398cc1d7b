#!/usr/bin/env python3
"""What rdk14 writes shows the same on two terminals that share no code.

rdk14 runs in tmux while tmux hands everything it writes to a file; pyte, a
terminal emulator of its own, is fed that file. On the main screen, after a
Down, in the editor, after a typed character and on the calendar, the two
must agree cell for cell: the character, its background, reverse video and,
for what is not a blank, its foreground and bold (pyte keeps no blink); and
the cursor. The frame must show as lines, also outside UTF-8. pyte is
taught the repeat (REP) it lacks, and the desk must use it where the
terminal's description declares it, and only there.

    screen_agreement_test.py path/to/rdk14

Exits 77 (a skip for CTest) when tmux or pyte is not installed.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77

try:
    import pyte
except ImportError:
    # pyte comes with the system's Python; another on PATH may lack it.
    system = "/usr/bin/python3"
    if os.path.realpath(sys.executable) != os.path.realpath(system) and os.path.exists(system):
        os.execv(system, [system] + sys.argv)
    print("pyte is not installed (apt-get install python3-pyte): skipped")
    sys.exit(SKIP)

ROWS, COLS = 25, 80


class RepeatingScreen(pyte.Screen):
    """pyte with the repeat of the last character (REP, CSI n b), which xterm's
    and tmux's descriptions may declare and pyte itself lacks."""
    last = ""

    def draw(self, data):
        super().draw(data)
        if data:
            self.last = data[-1]

    def repeat_last(self, count=1, *rest, **options):
        if self.last:
            self.draw(self.last * max(1, count))


class RepeatingByteStream(pyte.ByteStream):
    csi = dict(pyte.ByteStream.csi, b="repeat_last")


class Tmux:
    def __init__(self, folder, command, utf8):
        self.utf8 = utf8
        # The server's socket in the scratch folder, new each time: tmux
        # leaves it behind, and a socket used again may still belong to the
        # server that is going away.
        self.socket = os.path.join(folder, "tmux.socket")
        self.output = os.path.join(folder, "written.bin")
        conf = os.path.join(folder, "tmux.conf")
        with open(conf, "w") as f:
            f.write("set -g default-terminal tmux-256color\nset -g status off\n")
        # The program waits for a line, so that every byte it writes is caught.
        self.run("-f", conf, "new-session", "-d", "-x", str(COLS), "-y", str(ROWS),
                 "read line; " + command)
        self.run("pipe-pane", "-O", "-t", "0", "cat >> '%s'" % self.output)
        self.keys("Enter")

    def run(self, *args):
        return subprocess.run(["tmux", "-S", self.socket] + list(args), check=True,
                              capture_output=True).stdout.decode("utf-8", "replace")

    def keys(self, *keys):
        self.run("send-keys", "-t", "0", *keys)

    def screen(self):
        return self.run("capture-pane", "-p", "-t", "0")

    def close(self):
        subprocess.run(["tmux", "-S", self.socket, "kill-server"], capture_output=True)

    def wait_for(self, text, seconds=15):
        end = time.time() + seconds
        while time.time() < end:
            if text in self.screen():
                return True
            time.sleep(0.05)
        return False

    def settle(self):
        last, quiet = None, 0
        while quiet < 6:
            now = self.screen()
            quiet = quiet + 1 if now == last else 0
            last = now
            time.sleep(0.05)

    def grid(self):
        """The cells as tmux shows them, read back through pyte."""
        shown = self.run("capture-pane", "-p", "-e", "-t", "0")
        screen = pyte.Screen(COLS, ROWS)
        stream = pyte.Stream(screen)
        # Outside UTF-8 tmux marks the cells of its line-drawing set with SO,
        # which pyte takes only then.
        stream.use_utf8 = self.utf8
        stream.feed(shown.rstrip("\n").replace("\n", "\r\n"))
        x, y, hidden = self.run("display-message", "-p", "-t", "0",
                                "#{cursor_x} #{cursor_y} #{?cursor_flag,0,1}").split()
        return screen, (int(x), int(y), hidden == "1")

    def written(self):
        """The cells as pyte shows what the program wrote."""
        screen = RepeatingScreen(COLS, ROWS)
        # pyte starts with G1 as line drawing; a real terminal starts it as
        # ASCII, and the program must say otherwise before it shifts to it.
        screen.g1_charset = pyte.charsets.LAT1_MAP
        with open(self.output, "rb") as f:
            written = f.read()
        self.repeats = re.search(rb"\x1b\[[0-9]+b", written) is not None
        stream = RepeatingByteStream(screen)
        stream.use_utf8 = self.utf8
        stream.feed(written)
        return screen, (screen.cursor.x, screen.cursor.y, screen.cursor.hidden)


def look(cell):
    seen = (cell.data, cell.bg, cell.reverse)
    return seen if cell.data == " " else seen + (cell.fg, cell.bold)


def differences(a, b):
    out = []
    for row in range(ROWS):
        for col in range(COLS):
            x, y = look(a.buffer[row][col]), look(b.buffer[row][col])
            if x != y:
                out.append("row %d col %d: tmux %s, pyte %s" % (row + 1, col + 1, x, y))
    return out


def agree(tmux, what):
    # The clock moves on meanwhile, and the file may trail tmux a little.
    for _ in range(40):
        shown, shown_cursor = tmux.grid()
        written, written_cursor = tmux.written()
        diff = differences(shown, written)
        cursor_agrees = shown_cursor[2] == written_cursor[2] and (
            shown_cursor[2] or shown_cursor[:2] == written_cursor[:2])
        if not diff and cursor_agrees:
            return True
        time.sleep(0.1)
    print("%s: tmux and pyte disagree" % what)
    for line in diff[:20]:
        print("  " + line)
    if not cursor_agrees:
        print("  cursor: tmux %s, pyte %s" % (shown_cursor, written_cursor))
    return False


def directory(folder, count):
    with open(os.path.join(folder, "PHONELIS"), "wb") as f:
        f.write(b"%d\r\n" % count)
        for i in range(1, count + 1):
            f.write(("Caller number %d" % i).ljust(21).encode()
                    + ("555-01%d" % (10 + i)).ljust(30).encode()
                    + ("notes about call %d" % i).ljust(38).encode() + b"\r\n")


def check(program, term, locale="C.UTF-8"):
    folder = tempfile.mkdtemp(prefix="rdk-agree-")
    directory(folder, 20)
    command = "cd '%s' && exec env TERM=%s LC_ALL=%s '%s' /N" % (folder, term, locale, program)
    tmux = Tmux(folder, command, "UTF-8" in locale)
    ok = True
    try:
        if not tmux.wait_for("Current Time"):
            print("%s %s: no main screen:\n%s" % (term, locale, tmux.screen()))
            return False
        tmux.settle()
        # Agreement alone would pass a frame both show as letters.
        corner = tmux.written()[0].buffer[0][0].data
        if corner not in ("\u2554", "\u250c"):
            print("%s %s: the frame's corner shows as %r" % (term, locale, corner))
            ok = False
        steps = [("the main screen", []), ("after two Downs", ["Down", "Down"]),
                 ("the editor", ["e"]), ("a typed character", ["x"]),
                 ("the main screen again", ["Escape", "Escape", "Escape"]),
                 ("the calendar", ["z"])]
        for what, keys in steps:
            if keys:
                tmux.keys(*keys)
                tmux.settle()
            ok = agree(tmux, "%s %s, %s" % (term, locale, what)) and ok
        # Where the description declares a repeat, the desk uses it.
        declared = "rep=" in subprocess.run(["infocmp", "-1", term], capture_output=True,
                                            text=True).stdout
        if declared != tmux.repeats:
            print("%s %s: rep %s, yet the desk %s it" % (
                term, locale, "declared" if declared else "not declared",
                "used" if tmux.repeats else "never used"))
            ok = False
    finally:
        tmux.close()
        shutil.rmtree(folder, ignore_errors=True)
    return ok


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    if shutil.which("tmux") is None:
        print("tmux is not installed: skipped")
        return SKIP
    program = os.path.abspath(sys.argv[1])
    # Outside UTF-8 the frame comes from the line-drawing set, which tmux
    # reaches through SO.
    results = [check(program, term, locale) for term, locale in
               (("tmux-256color", "C.UTF-8"), ("xterm-256color", "C.UTF-8"),
                ("tmux-256color", "C"))]
    print("tmux and pyte agree" if all(results) else "disagreement")
    return 0 if all(results) else 1


if __name__ == "__main__":
    sys.exit(main())
