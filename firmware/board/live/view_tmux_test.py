#!/usr/bin/python3
"""The live view in a real terminal: an image runs with --view inside a detached tmux session;
keys go in through tmux and the screen is read back with capture-pane.

fw_lcd_reveil shows its message while SW1 is held and is dark otherwise, so the key for SW1
must light the LCD rows on screen and the same key again must darken them. Quitting, by the
quit key or by Ctrl-C, must end the run with the terminal given back (no alternate screen
left on), a summary left on it (what ended the run, the LCD's rows as they were, the outputs)
and the LCD picture asked for written whole. One run is in a UTF-8 terminal, the other in a
terminal whose locale is plain ASCII, where the view must spell everything in ASCII. A third
starts in a terminal too short for the whole board, which must name what it left out, and
grows it, which must bring everything back.

Screens are polled until what is expected shows, within a generous bound; no duration is
asserted. The tmux server is killed at the end, whatever happened.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import time

POLL_BOUND_SECONDS = 30.0
SKIPPED = 77


class Failure(Exception):
    pass


class Tmux:
    """A tmux server of our own (its own socket, no user configuration)."""

    def __init__(self, socket, env):
        self.socket = socket
        self.env = env

    def run(self, *args):
        result = subprocess.run(["tmux", "-L", self.socket, "-f", "/dev/null", *args], env=self.env,
                                capture_output=True, text=True, encoding="utf-8", errors="replace")
        if result.returncode != 0:
            raise Failure(f"tmux {' '.join(args)}: {result.stderr.strip()}")
        return result.stdout

    def start(self, command, pane_env, rows=40):
        env_args = [arg for name, value in pane_env.items() for arg in ("-e", f"{name}={value}")]
        self.run("new-session", "-d", "-s", "view", "-x", "100", "-y", str(rows), *env_args, *command)

    def resize(self, rows):
        self.run("resize-window", "-t", "view", "-x", "100", "-y", str(rows))

    def screen(self):
        return self.run("capture-pane", "-p", "-t", "view")

    def keys(self, *keys):
        self.run("send-keys", "-t", "view", *keys)

    def pane(self, format_):
        return self.run("display-message", "-p", "-t", "view", format_).strip()

    def kill(self):
        subprocess.run(["tmux", "-L", self.socket, "kill-server"], env=self.env, capture_output=True)


def wait_for(tmux, what, predicate):
    deadline = time.monotonic() + POLL_BOUND_SECONDS
    screen = ""
    while time.monotonic() < deadline:
        screen = tmux.screen()
        if predicate(screen):
            return screen
        time.sleep(0.05)
    raise Failure(f"the screen never showed {what}; it showed:\n{screen}")


# The pane's process: runs the image and writes its exit status to a file, then stays, so that
# the terminal the image left can still be read. Ctrl-C is for the image: the wrapper only
# notes it (a handler, unlike an ignored signal, does not pass to the image). tmux itself does
# not always learn the status of a pane's process that ended on a Ctrl-C.
WRAPPER = """
import os, signal, subprocess, sys, time
signal.signal(signal.SIGINT, lambda *_: None)
status = subprocess.call(sys.argv[2:])
with open(sys.argv[1] + ".part", "w") as out:
    out.write(f"{status}\\n")
os.rename(sys.argv[1] + ".part", sys.argv[1])
time.sleep(3600)
"""


def wait_for_exit(tmux, status_file):
    """The run's exit status (negative: the signal that killed it), once it has ended."""
    deadline = time.monotonic() + POLL_BOUND_SECONDS
    while time.monotonic() < deadline:
        if os.path.exists(status_file):
            return int(open(status_file).read())
        time.sleep(0.05)
    raise Failure(f"the run did not end; the screen showed:\n{tmux.screen()}")


def check_png_whole(path):
    if not os.path.exists(path):
        raise Failure(f"{path}: the LCD picture was not written")
    data = open(path, "rb").read()
    iend = b"\x00\x00\x00\x00IEND\xaeB`\x82"
    if not data.startswith(b"\x89PNG\r\n\x1a\n") or not data.endswith(iend):
        raise Failure(f"{path}: not a whole PNG file ({len(data)} bytes)")


def box_row(utf8, text):
    bar = "\u2502" if utf8 else "|"
    return f"{bar}{text:<16}{bar}"


OUTPUTS = re.compile(r"^Outputs  LED2 (on|off)  LED3 (on|off)  CommandeDeclenchement \(trip\) (on|off)  "
                     r"alim \(supply\) (on|off)$")


def check_summary(screen, ended_by, utf8, rows):
    """The summary left on the terminal given back: what ended the run, at what virtual time, the
    LCD's two rows (`rows`, or None for a dark display) and the outputs, and nothing after them."""
    lines = screen.rstrip("\n").split("\n")
    first = next((i for i, line in enumerate(lines) if line.startswith("tarvik live ended")), None)
    if first is None:
        raise Failure(f"no summary was left on the terminal; it showed:\n{screen}")
    summary = [line.rstrip() for line in lines[first:]]
    while summary and not summary[-1]:
        summary.pop()
    lit = rows is not None
    expected_lcd = [f"LCD      {box_row(utf8, rows[0] if lit else '')}  display {'on' if lit else 'off'}",
                    f"         {box_row(utf8, rows[1] if lit else '')}"]
    if (len(summary) != 4 or not re.fullmatch(rf"tarvik live ended at \d+\.\d{{6}} s of virtual time: "
                                              rf"{re.escape(ended_by)}", summary[0])
            or summary[1:3] != expected_lcd or not OUTPUTS.match(summary[3])):
        raise Failure(f"the summary is not what ended the run, the LCD and the outputs:\n" + "\n".join(summary))


def start_view(image, work, tmux, utf8, rows=40):
    """Starts the image with --view; returns the files of its exit status and its LCD picture."""
    os.makedirs(work)
    picture = os.path.join(work, "lcd.png")
    status_file = os.path.join(work, "status")
    locale = "C.UTF-8" if utf8 else "C"
    tmux.start([sys.executable, "-c", WRAPPER, status_file, image, "--view", "--for", "1h", "--lcd-picture", picture],
               {"LANG": locale, "LC_ALL": locale, "TERM": "screen"}, rows)
    return status_file, picture


def quit_view(tmux, quit_keys, status_file, picture):
    """Quits with `quit_keys`; returns the exit status and the terminal as it was given back."""
    tmux.keys(*quit_keys)
    status = wait_for_exit(tmux, status_file)
    if tmux.pane("#{alternate_on}") != "0":
        raise Failure("the terminal was left on the view's screen")
    check_png_whole(picture)
    return status, tmux.screen()


def run_view(image, work, tmux, utf8, quit_keys, ended_by):
    """Runs the image with --view; SW1 on and off, and on again in a UTF-8 terminal; then quits
    with `quit_keys`. Returns the exit status."""
    status_file, picture = start_view(image, work, tmux, utf8)
    wait_for(tmux, "the view with a dark LCD and SW1 released",
             lambda s: "display off" in s and "SW1 released" in s and "q quit" in s)
    tmux.keys("1")
    lit = wait_for(tmux, "the message while SW1 is held",
                   lambda s: "SW1 pressed" in s and box_row(utf8, "    Formation") in s)
    if box_row(utf8, "      KRV4M") not in lit:
        raise Failure(f"row 1 of the message is missing:\n{lit}")
    tmux.keys("1")
    wait_for(tmux, "a dark LCD once SW1 is released",
             lambda s: "SW1 released" in s and "display off" in s and "Formation" not in s)
    if not utf8:
        screen = tmux.screen()
        if any(ord(c) > 0x7F for c in screen) or "+----------------+" not in screen:
            raise Failure(f"an ASCII terminal shows more than ASCII:\n{screen}")
    # The summary shows the rows as they were when the run ended: lit in one run, dark in the other.
    rows_at_end = None
    if utf8:
        tmux.keys("1")
        wait_for(tmux, "the message again", lambda s: box_row(utf8, "    Formation") in s)
        rows_at_end = ("    Formation", "      KRV4M")

    status, given_back = quit_view(tmux, quit_keys, status_file, picture)
    check_summary(given_back, ended_by, utf8, rows_at_end)
    return status


def run_small_view(image, work, tmux):
    """Runs the image with --view in a terminal of 16 rows, which must name what it leaves out,
    then of 40, which leaves nothing out; then quits. Returns the exit status."""
    status_file, picture = start_view(image, work, tmux, True, rows=16)
    # At 100 columns the board's rows down to its outputs fit above the note, key, run and the
    # legend's three rows, and the notice.
    small = wait_for(tmux, "what a short terminal leaves out",
                     lambda s: "left out for want of room: " in s and "q quit" in s)
    notice = next(line.rstrip() for line in small.split("\n") if line.startswith("left out for want of room: "))
    if notice != "left out for want of room: inputs, sensors, faults, serial":
        raise Failure(f"the notice names the wrong panels: {notice!r}; the screen showed:\n{small}")
    if "Outputs  LED2" not in small or "Inputs   SW1" in small or "Serial   " in small:
        raise Failure(f"the screen does not show what the notice says:\n{small}")
    tmux.resize(40)
    # Quit once the image has put its display out, as it does with SW1 released: a slow run (the
    # sanitized build) may still be in its start-up, display on and blank.
    wait_for(tmux, "the whole board once the terminal has grown, the display out",
             lambda s: "left out" not in s and "Faults   none" in s and "Serial   " in s and "display off" in s)
    status, given_back = quit_view(tmux, ["q"], status_file, picture)
    check_summary(given_back, "the quit key (q)", True, None)
    return status


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--image", required=True)
    parser.add_argument("--work", required=True, help="a folder of this test's own, emptied first")
    args = parser.parse_args()
    if shutil.which("tmux") is None:
        print("tmux is not installed: scripts/install-deps installs it")
        return SKIPPED

    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    env = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8")
    failures = []
    image = os.path.abspath(args.image)
    runs = (
        ("quit-key", lambda work, tmux: run_view(image, work, tmux, True, ["q"], "the quit key (q)")),
        ("ctrl-c", lambda work, tmux: run_view(image, work, tmux, False, ["C-c"], "Ctrl-C (SIGINT)")),
        ("short-terminal", lambda work, tmux: run_small_view(image, work, tmux)),
    )
    for name, run in runs:
        tmux = Tmux(f"tarvik-view-{os.getpid()}-{name}", env)
        try:
            status = run(os.path.join(args.work, name), tmux)
            if status != 0:
                failures.append(f"{name}: the run ended with status {status}, not 0")
        except Failure as failure:
            failures.append(f"{name}: {failure}")
        finally:
            tmux.kill()
    for failure in failures:
        print(failure, file=sys.stderr)
    if not failures:
        print("the view showed the LCD lit and dark with SW1, named what a short terminal left out, and quit "
              "cleanly by q and by Ctrl-C, leaving its summary")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
