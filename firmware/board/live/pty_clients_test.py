#!/usr/bin/python3
"""Live runs as the engineers' own programs meet them: pyserial on the port that --pty makes.

  pty_clients_test.py valve WORK -- IMAGE...          fw_commande_vanne: state request, trip, state request
  pty_clients_test.py frames WORK DECODER -- IMAGE... fw_systeme: frames read live, checked by the decoder

IMAGE... is the image's command: its executable, or tarvik-board and the image's ELF.

Every check is on what crossed the link or on virtual time (the trace's time stamps); the real
time the run takes only bounds how long the test waits before it gives up.
"""
import os
import re
import signal
import subprocess
import sys
import time

import serial

FACTOR = "20"
GIVE_UP_AFTER = 60.0  # seconds of real time, for a machine far slower than expected
STARTED = []


WORK = None


def fail(message):
    print("FAILED:", message, file=sys.stderr)
    # What the run said and traced, for a failure seen only on another machine.
    for name in ("stderr.txt", "trace.txt"):
        path = os.path.join(WORK or "", name)
        if WORK and os.path.exists(path):
            with open(path, errors="replace") as shown:
                print(f"--- {name}, last lines:", *shown.readlines()[-15:], sep="\n", end="", file=sys.stderr)
    sys.exit(1)


def eventually(what, condition):
    deadline = time.monotonic() + GIVE_UP_AFTER
    while time.monotonic() < deadline:
        result = condition()
        if result:
            return result
        time.sleep(0.02)
    fail(f"gave up waiting for {what}")


def start(work, image, *options, stdout=subprocess.DEVNULL):
    """`image` is the command that runs the image, a list."""
    os.makedirs(work, exist_ok=True)
    link = os.path.join(work, "board.pty")
    if os.path.lexists(link):
        os.remove(link)
    # Standard error to a file: a pipe read only at the end could fill and stall the run.
    with open(os.path.join(work, "stderr.txt"), "w") as err:
        run = subprocess.Popen([*image, "--pty", link, "--realtime", FACTOR, *options], stdout=stdout, stderr=err)
    STARTED.append(run)
    eventually("the port's link", lambda: os.path.islink(link) or run.poll() is not None)
    if run.poll() is not None:
        fail(f"the image ended before its port was made: {standard_error(work)}")
    return run, link


def standard_error(work):
    with open(os.path.join(work, "stderr.txt"), errors="replace") as err:
        return err.read()


def stop(run, link, work):
    """SIGTERM, as a user's Ctrl-C or a service manager would stop it: a clean end, status 0."""
    run.send_signal(signal.SIGTERM)
    try:
        run.wait(timeout=GIVE_UP_AFTER)
    except subprocess.TimeoutExpired:
        fail("the image did not stop on SIGTERM")
    if run.returncode != 0:
        fail(f"the image ended with status {run.returncode}: {standard_error(work)}")
    if os.path.lexists(link):
        fail("the port's link was left behind")


def reply_to(port, request):
    port.write(request)
    return port.read_until(b"\n")


def valve(image, work):
    os.makedirs(work, exist_ok=True)
    trace_path = os.path.join(work, "trace.txt")
    with open(trace_path, "w") as trace:
        run, link = start(work, image, "--trace", "--serial-out", os.path.join(work, "sent.bin"),
                          "--vcd", os.path.join(work, "run.vcd"), stdout=trace)
    with serial.Serial(link, 19200, timeout=0.5) as port:
        # The board ignores the link while it starts up: ask until it answers, as a client would.
        # The reply: identifier, command, the contact closed (BP2 at rest), CR LF.
        eventually("a reply to the state request", lambda: reply_to(port, b"0012232\r\n") == b"00122321\r\n")
        port.write(b"0012233\r\n")

        def trip_over():
            with open(trace_path) as lines:
                levels = re.findall(r"^\s*(\d+\.\d+) s  pin   CommandeDeclenchement (\d)$", lines.read(), re.M)
            # The output rises at start-up; the trip is the next fall and rise.
            edges = [(float(at), level) for at, level in levels]
            rises = [at for at, level in edges if level == "1"]
            falls = [at for at, level in edges if level == "0" and rises and at > rises[0]]
            ends = [at for at in rises if falls and at > falls[0]]
            return (falls[0], ends[0]) if ends else None

        opened, closed = eventually("the end of the trip in the trace", trip_over)
        # The board reads the link again once the trip is over (during it, requests are lost).
        if reply_to(port, b"0012232\r\n") != b"00122321\r\n":
            fail("no state reply after the trip")
    stop(run, link, work)
    # The trip lasts 8 s of virtual time, whatever the pace of the host.
    if abs((closed - opened) - 8.0) > 0.01:
        fail(f"the trip lasted {closed - opened:.6f} s of virtual time, not 8 s")
    with open(os.path.join(work, "sent.bin"), "rb") as sent:
        if sent.read().count(b"00122321\r\n") < 2:
            fail("--serial-out does not hold the replies")
    with open(os.path.join(work, "run.vcd")) as vcd:
        stamps = [int(line[1:]) for line in vcd if line.startswith("#")]
    if not stamps or stamps[-1] < int(closed * 1e9):
        fail("the VCD does not run to the end of the run")


def frames(image, decoder, work):
    run, link = start(work, image, "--set", "SW1=0")
    with serial.Serial(link, 19200, timeout=1) as port:
        port.reset_input_buffer()
        # Twenty frames' worth of bytes, read as they come.
        captured = port.read(48 * 20)
    stop(run, link, work)
    capture_path = os.path.join(work, "capture.bin")
    with open(capture_path, "wb") as capture:
        capture.write(captured)
    decoded = subprocess.run([decoder, capture_path], capture_output=True, text=True, check=True).stdout
    summary = re.search(r"^frames (\d+), valid (\d+), invalid (\d+)", decoded, re.M)
    if not summary:
        fail(f"no summary from the decoder:\n{decoded}")
    count, valid, invalid = map(int, summary.groups())
    # The read may start and end inside a frame; everything between is whole and valid.
    if valid < 18 or invalid != 0:
        fail(f"frames {count}, valid {valid}, invalid {invalid}:\n{decoded}")


if __name__ == "__main__":
    try:
        arguments = sys.argv[1:sys.argv.index("--")] if "--" in sys.argv else []
        command = sys.argv[sys.argv.index("--") + 1:] if "--" in sys.argv else []
        if arguments[:1] == ["valve"] and len(arguments) == 2 and command:
            WORK = arguments[1]
            valve(command, WORK)
        elif arguments[:1] == ["frames"] and len(arguments) == 3 and command:
            WORK = arguments[1]
            frames(command, arguments[2], WORK)
        else:
            fail(__doc__)
    finally:
        # A failed check leaves no image running behind the test.
        for run in STARTED:
            if run.poll() is None:
                run.kill()
    print("passed")
