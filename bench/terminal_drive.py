#!/usr/bin/python3
"""Runs one command with its standard output on a pseudo-terminal or on a
pipe, types the given answers, drains the output as fast as it comes and
prints one line: the wall-clock seconds from the start of the command to the
end of its output and its exit, the bytes it wrote, and its exit status.

    terminal_drive.py pty|pipe ANSWERS COMMAND [ARG...]

ANSWERS is the text for the command's standard input (\\n for Enter).  In
both modes the command's controlling terminal is a pseudo-terminal, where its
keys come from, as for a program started from a terminal.  pty: standard
input and output are that terminal too, and the answers are typed to it.
pipe: standard input and output are pipes (as in `printf ... | kvam | cat`),
the answers are piped in, and the terminal stays silent.  Used by
bench/terminal_run.sh.
"""
import os
import pty
import sys
import time


def drain(fd):
    n = 0
    while True:
        try:
            b = os.read(fd, 1 << 17)
        except OSError:  # EIO: the terminal's last user has closed it
            break
        if not b:
            break
        n += len(b)
    return n


def main():
    if len(sys.argv) < 4 or sys.argv[1] not in ("pty", "pipe"):
        sys.stderr.write(__doc__)
        return 64
    mode, answers, cmd = sys.argv[1], sys.argv[2].encode().decode("unicode_escape").encode(), sys.argv[3:]
    if mode == "pipe":
        r_in, w_in = os.pipe()
        r_out, w_out = os.pipe()
    t0 = time.monotonic()
    pid, tty = pty.fork()
    if pid == 0:
        if mode == "pipe":
            os.dup2(r_in, 0)
            os.dup2(w_out, 1)
            for f in (r_in, w_in, r_out, w_out):
                os.close(f)
        os.execvp(cmd[0], cmd)
    if mode == "pty":
        os.write(tty, answers)
        fd = tty
    else:
        os.close(r_in)
        os.close(w_out)
        os.write(w_in, answers)
        os.close(w_in)
        fd = r_out
    n = drain(fd)
    _, status = os.waitpid(pid, 0)
    t1 = time.monotonic()
    if mode == "pipe":
        drain(tty)
    print("%.4f %d %d" % (t1 - t0, n, os.waitstatus_to_exitcode(status)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
