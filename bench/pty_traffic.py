#!/usr/bin/env python3
"""Bytes eggsel sends to an 80 x 25 terminal: the first full screen, the reply
to one Down key in a long listing, and to an Up key at the top of the listing
(which changes nothing). Runs the program on a pseudo-terminal; under strace,
when it is installed, it also counts the write() calls of each reply.

usage: pty_traffic.py EGGSEL GAME_DIRECTORY
Prints "first_screen=N", "down_key=N" and "unchanged_key=N" (bytes), and with
strace "first_screen_writes=N", "down_key_writes=N", "unchanged_key_writes=N"."""
import fcntl
import os
import shutil
import pty
import select
import struct
import sys
import tempfile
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


def writes_so_far(log):
    """The write() calls strace has logged (it writes each line as the call ends)."""
    if log is None:
        return 0
    with open(log, encoding="utf-8", errors="replace") as f:
        return sum(1 for line in f if line.startswith("write(") or " write(" in line)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    program, directory = os.path.abspath(sys.argv[1]), sys.argv[2]
    strace = shutil.which("strace")
    scratch = tempfile.mkdtemp(prefix="pty-traffic.") if strace else None
    # Removed however the run ends, a failed one included.
    try:
        log = os.path.join(scratch, "writes") if scratch else None
        pid, fd = pty.fork()
        if pid == 0:
            # The child's standard streams are the pty, which is its controlling terminal.
            fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
            os.chdir(directory)
            env = dict(os.environ, TERM="xterm-256color", LANG="C.UTF-8", LC_ALL="C.UTF-8")
            # An xterm, also when the benchmark itself runs inside tmux or screen.
            env.pop("TMUX", None)
            env.pop("STY", None)
            if log:
                os.execve(strace, [strace, "-qq", "-e", "trace=write", "-e", "signal=none", "-o", log, program], env)
            os.execve(program, [program], env)
        first = read_until_quiet(fd, QUIET_MS, FIRST_SCREEN_WAIT)
        first_writes = writes_so_far(log)
        os.write(fd, b"\x1b[B")  # Down
        down = read_until_quiet(fd, QUIET_MS, FIRST_SCREEN_WAIT)
        down_writes = writes_so_far(log) - first_writes
        os.write(fd, b"\x1b[A")  # Up: back to the top
        read_until_quiet(fd, QUIET_MS, FIRST_SCREEN_WAIT)
        before_unchanged = writes_so_far(log)
        os.write(fd, b"\x1b[A")  # Up at the top: nothing changes
        unchanged = read_until_quiet(fd, QUIET_MS, 1.0)
        unchanged_writes = writes_so_far(log) - before_unchanged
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
        print(f"unchanged_key={len(unchanged)}")
        if log:
            print(f"first_screen_writes={first_writes}")
            print(f"down_key_writes={down_writes}")
            print(f"unchanged_key_writes={unchanged_writes}")
    finally:
        if scratch:
            shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
