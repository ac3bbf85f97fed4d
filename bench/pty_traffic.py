#!/usr/bin/env python3
"""Bytes eggsel sends to an 80 x 25 terminal: the first full screen, and the
reply to one Down key in a long listing. Runs the program on a pseudo-terminal.

usage: pty_traffic.py EGGSEL GAME_DIRECTORY
Prints "first_screen=N" and "down_key=N" (bytes)."""
import fcntl
import os
import pty
import select
import struct
import sys
import termios
import time

QUIET_MS = 300        # the program has answered once it stays silent this long
FIRST_SCREEN_WAIT = 5.0


def read_until_quiet(fd, quiet_ms, limit_s):
    """Bytes read until none arrive for quiet_ms (or limit_s passes)."""
    data = bytearray()
    deadline = time.monotonic() + limit_s
    while time.monotonic() < deadline:
        ready, _, _ = select.select([fd], [], [], quiet_ms / 1000.0)
        if not ready:
            if data:
                break
            continue
        try:
            chunk = os.read(fd, 65536)
        except OSError:  # the program ended and the pty closed
            break
        if not chunk:
            break
        data += chunk
    return bytes(data)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    program, directory = sys.argv[1], sys.argv[2]
    pid, fd = pty.fork()
    if pid == 0:
        # The child's standard streams are the pty, which is its controlling terminal.
        fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        os.chdir(directory)
        env = dict(os.environ, TERM="xterm-256color", LANG="C.UTF-8", LC_ALL="C.UTF-8")
        os.execve(program, [program], env)
    first = read_until_quiet(fd, QUIET_MS, FIRST_SCREEN_WAIT)
    os.write(fd, b"\x1b[B")  # Down
    down = read_until_quiet(fd, QUIET_MS, FIRST_SCREEN_WAIT)
    os.write(fd, b"qnn")
    read_until_quiet(fd, QUIET_MS, FIRST_SCREEN_WAIT)
    _, status = os.waitpid(pid, 0)
    os.close(fd)
    if not os.WIFEXITED(status) or os.WEXITSTATUS(status) != 0:
        sys.exit(f"pty_traffic: the program did not end normally (wait status {status})")
    # The selector's own screen, not the too-small notice or a fatal message.
    if b"VORBY EGG SELECTOR" not in first or b"Hit ESC or Q" not in first:
        sys.exit("pty_traffic: the first screen is not the selector's")
    if not down:
        sys.exit("pty_traffic: nothing was sent for the Down key")
    print(f"first_screen={len(first)}")
    print(f"down_key={len(down)}")


if __name__ == "__main__":
    main()
