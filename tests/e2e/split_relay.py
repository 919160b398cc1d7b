#!/usr/bin/env python3
"""A slow network link between a terminal and a program, for the tests.

    split_relay.py DELAY_MS PROGRAM [ARG]...

Runs PROGRAM on a pseudo-terminal of its own, the size of this one, and
passes what is typed on to it and what it writes back. Everything typed
after an Esc reaches the program DELAY_MS later than the Esc, as a link that
sends the Esc in a packet of its own and the rest of a key in the next one
splits each cursor key. The order of the bytes is kept. Ends when the
program does, with its exit status.
"""
import fcntl
import os
import pty
import select
import signal
import sys
import termios
import time
import tty

ESC = 0x1B


def copy_size(source, target):
    size = fcntl.ioctl(source, termios.TIOCGWINSZ, b"\0" * 8)
    fcntl.ioctl(target, termios.TIOCSWINSZ, size)


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    delay = int(sys.argv[1]) / 1000.0
    pid, master = pty.fork()
    if pid == 0:
        os.execvp(sys.argv[2], sys.argv[2:])
    terminal = sys.stdin.fileno()
    copy_size(terminal, master)
    # The kernel tells the program of its new size.
    signal.signal(signal.SIGWINCH, lambda *_: copy_size(terminal, master))
    modes = termios.tcgetattr(terminal)
    tty.setraw(terminal)
    queue = []  # (when, byte), in the order typed
    last_due = 0.0
    after_esc = False
    try:
        while True:
            now = time.monotonic()
            while queue and queue[0][0] <= now:
                os.write(master, bytes([queue.pop(0)[1]]))
            timeout = max(0.0, queue[0][0] - now) if queue else None
            try:
                ready, _, _ = select.select([terminal, master], [], [], timeout)
            except InterruptedError:
                continue
            if master in ready:
                try:
                    data = os.read(master, 65536)
                except OSError:
                    break
                if not data:
                    break
                os.write(sys.stdout.fileno(), data)
            if terminal in ready:
                data = os.read(terminal, 65536)
                now = time.monotonic()
                for byte in data:
                    due = last_due + delay if after_esc else max(last_due, now)
                    queue.append((due, byte))
                    last_due = due
                    after_esc = byte == ESC
    finally:
        termios.tcsetattr(terminal, termios.TCSADRAIN, modes)
    _, status = os.waitpid(pid, 0)
    return os.waitstatus_to_exitcode(status)


if __name__ == "__main__":
    sys.exit(main())
