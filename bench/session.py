#!/usr/bin/env python3
"""Locate, start-up and memory of the real program in a pseudo-terminal of 80 x 25.

    session.py PROGRAM BOARD_DIR [--runs N] [--label TEXT] [--locate-only]

Locate: a whole session as the operator waits for it, from spawning the process to the
end of a Locate over every user (banner, key, first record, Alt-L, the text, Enter, the
scan, up to the bell that ends it), in rounds beside grep -F -c of the same text over USERS (what Locate reads) as a
whole process; the ratio is the median of the round-by-round ratios. Start-up: from
spawning the process to the banner on the terminal, and from the key at the banner to
the first record on screen. Memory: the peak resident set of a whole session (banner,
first record, a Locate over every user, Esc, Esc). Prints ROW lines for bench/run.sh.
"""
import fcntl
import os
import select
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import time
import tty

TIMEOUT = 20.0


class Pty:
    def __init__(self, argv, raw=False):
        self.master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        if raw:
            tty.setraw(slave)
        env = dict(os.environ, TERM="xterm-256color", LANG="C.UTF-8", LC_ALL="C.UTF-8")
        self.started = time.perf_counter()
        self.proc = subprocess.Popen(argv, stdin=slave, stdout=slave, stderr=slave, env=env,
                                     start_new_session=True, close_fds=True)
        os.close(slave)
        self.output = b""

    def wait_for(self, text, since=0):
        """Reads until text appears after offset since; gives the time it appeared."""
        deadline = time.perf_counter() + TIMEOUT
        while self.output.find(text, since) < 0:
            left = deadline - time.perf_counter()
            if left <= 0:
                raise RuntimeError("timed out waiting for %r" % text)
            ready, _, _ = select.select([self.master], [], [], left)
            if ready:
                try:
                    chunk = os.read(self.master, 65536)
                except OSError:
                    chunk = b""
                if not chunk:
                    raise RuntimeError("the program ended before %r" % text)
                self.output += chunk
        return time.perf_counter()

    def send(self, data):
        os.write(self.master, data)
        return time.perf_counter()

    def finish(self):
        """Drains the output until the program ends; gives its exit code and peak RSS in KiB."""
        deadline = time.perf_counter() + TIMEOUT
        while True:
            pid, status, usage = os.wait4(self.proc.pid, os.WNOHANG)
            if pid:
                break
            if time.perf_counter() > deadline:
                self.proc.kill()
                raise RuntimeError("the program did not end")
            ready, _, _ = select.select([self.master], [], [], 0.05)
            if ready:
                try:
                    self.output += os.read(self.master, 65536)
                except OSError:
                    pass
        os.close(self.master)
        return os.waitstatus_to_exitcode(status), usage.ru_maxrss


def first_user_name(board):
    with open(os.path.join(board, "USERS"), "rb") as f:
        return f.read(25).rstrip(b" ")


def start_up(program, board, name):
    p = Pty([program, board])
    banner = p.wait_for(b"press any key") - p.started
    mark = len(p.output)
    key = p.send(b" ")
    record = p.wait_for(name, mark) - key
    p.send(b"\x1b")
    code, _ = p.finish()
    if code != 0:
        raise RuntimeError("the program ended with %d" % code)
    return banner * 1000, record * 1000


def whole_session(program, board):
    """The peak resident set in KiB of banner, first record, a full Locate and the end."""
    fd, path = tempfile.mkstemp()
    os.close(fd)
    try:
        session(["/usr/bin/time", "-f", "%M", "-o", path, program, board])
        return int(open(path).read().split()[-1])
    finally:
        os.unlink(path)


def session(argv):
    """A whole session with a Locate; gives the time from spawn to its "not found!"."""
    p = Pty(argv)
    p.wait_for(b"press any key")
    mark = len(p.output)
    p.send(b" ")
    p.wait_for(b"Last Date in Taltu", mark)
    mark = len(p.output)
    p.send(b"\x1bl")
    p.wait_for(b"Enter text to search for", mark)
    mark = len(p.output)
    p.send(b"QZXJV\r")
    # The end of the scan rings the bell at once; its tone's 100 ms pause and a second
    # tone come before "not found!".
    found = p.wait_for(b"\a", mark) - p.started
    p.wait_for(b"not found!", mark)
    # Not counted: each lone Esc waits out the key decoder's Esc delay.
    p.send(b"\x1b")
    time.sleep(0.3)  # a lone Esc is told from a key sequence by a pause
    p.send(b"\x1b")
    code, _ = p.finish()
    if code != 0:
        raise RuntimeError("the session ended with %d" % code)
    return found * 1000


def grep_ms(board):
    argv = ["grep", "-F", "-c", "QZXJV", os.path.join(board, "USERS")]
    started = time.perf_counter()
    done = subprocess.run(argv, stdout=subprocess.DEVNULL, env=dict(os.environ, LC_ALL="C"))
    elapsed = time.perf_counter() - started
    if done.returncode != 1:
        raise RuntimeError("grep found the text or failed (%d)" % done.returncode)
    return elapsed * 1000


def locate_row(program, board, runs, label):
    """Sessions and grep in turn, the order turned around every other round."""
    session([program, board])
    grep_ms(board)
    ours, grep = [], []
    for r in range(runs):
        if r % 2 == 0:
            ours.append(session([program, board]))
            grep.append(grep_ms(board))
        else:
            grep.append(grep_ms(board))
            ours.append(session([program, board]))
    ratio = statistics.median(a / b for a, b in zip(ours, grep))
    users = os.path.getsize(os.path.join(board, "USERS")) // 400
    row("Locate, %s users%s, whole session to the end of the scan" % (format(users, ","), label),
        "%.1f ms" % statistics.median(ours),
        "grep -F -c over USERS %.1f ms; %.2fx grep" % (statistics.median(grep), ratio),
        "at most 0.5x grep", "met" if ratio <= 0.5 else "NOT met")


def process_floor():
    """Spawn to the first output of a program that only prints the same words."""
    p = Pty(["printf", "press any key"])
    shown = p.wait_for(b"press any key") - p.started
    p.finish()
    return shown * 1000


def key_floor():
    """A byte through the terminal to a program and back (cat on a raw terminal)."""
    p = Pty(["cat"], raw=True)
    time.sleep(0.05)
    times = []
    for i in range(20):
        mark = len(p.output)
        sent = p.send(b"x")
        times.append((p.wait_for(b"x", mark) - sent) * 1000)
    p.proc.kill()
    p.finish()
    return statistics.median(times)


def child_rss(argv):
    fd, path = tempfile.mkstemp()
    os.close(fd)
    try:
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", path] + argv, stdout=subprocess.DEVNULL)
        return int(open(path).read().split()[-1])
    finally:
        os.unlink(path)


def row(*cells):
    print("ROW|" + "|".join(cells), flush=True)


def main():
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    program, board = sys.argv[1], sys.argv[2]
    runs = int(sys.argv[sys.argv.index("--runs") + 1]) if "--runs" in sys.argv else 15
    label = ", " + sys.argv[sys.argv.index("--label") + 1] if "--label" in sys.argv else ""
    locate_row(program, board, runs, label)
    if "--locate-only" in sys.argv:
        return 0
    name = first_user_name(board)
    banners, records = [], []
    for _ in range(runs):
        banner, record = start_up(program, board, name)
        banners.append(banner)
        records.append(record)
    spawn = statistics.median(process_floor() for _ in range(runs))
    round_trip = key_floor()
    row("Start-up, spawn to banner", "%.1f ms" % statistics.median(banners),
        "floor: printf of the same words %.1f ms" % spawn, "-", "-")
    row("Start-up, key to first record", "%.1f ms" % statistics.median(records),
        "floor: a byte through cat and back %.2f ms" % round_trip, "-", "-")

    rss = whole_session(program, board)
    grep = child_rss(["grep", "-F", "-c", "QZXJV", os.path.join(board, "USERS")])
    row("Peak memory, whole session with Locate", "%.1f MiB" % (rss / 1024),
        "grep -F -c %.1f MiB" % (grep / 1024), "under 6 MiB",
        "met" if rss < 6 * 1024 else "NOT met")
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except RuntimeError as e:
        print("session.py: %s" % e, file=sys.stderr)
        sys.exit(1)
