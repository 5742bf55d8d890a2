#!/usr/bin/env python3
"""A synthetic day of flow readings for the leak chart, as tarvik-sim --in reads them.

One row per reading from 00:00 to 24:00 (every 10 s by default), with the columns debit (litres per
hour, as the meter gives it), debitPrecedent (the reading before), temps (seconds since midnight)
and rearmement. The household draws water at the times below, each draw opening at half its flow
for one reading, wobbling by a few tenths of a percent while it runs, as a meter reads a steady
draw, and closing at half its flow for its last reading.
--leak adds a steady leak from --leak-from on. The arm is rearmed every --rearm-every minutes
(rearmement reads 1 at the quarter's last reading, 0 otherwise), so that every alarm of the day is
counted. The same arguments always give the same file.
"""
import argparse
import sys

# (start, minutes, litres per hour): what a household draws on an ordinary day.
DRAWS = [
    ("06:45", 8, 540),    # shower
    ("07:05", 1, 360),    # toilet
    ("07:10", 2, 300),    # kitchen tap
    ("08:00", 2, 480),    # dishwasher, three fills
    ("08:22", 2, 480),
    ("08:44", 2, 480),
    ("12:30", 3, 300),    # kitchen tap
    ("13:00", 1, 360),    # toilet
    ("15:00", 40, 900),   # garden watering
    ("18:30", 3, 600),    # washing machine, four fills
    ("18:48", 3, 600),
    ("19:06", 3, 600),
    ("19:24", 3, 600),
    ("19:30", 1, 360),    # toilet
    ("20:30", 12, 720),   # bath
    ("22:00", 1, 360),    # toilet
]
WOBBLE = [0, 1, 0, -1]    # in units of 0.4 % of the flow, one step per reading
DAY = 24 * 3600


def seconds(clock):
    hours, minutes = clock.split(":")
    return int(hours) * 3600 + int(minutes) * 60


def household_flow(t, period):
    for start, minutes, rate in DRAWS:
        begin = seconds(start)
        if begin <= t < begin + minutes * 60:
            if t < begin + period or t >= begin + minutes * 60 - period:
                return rate / 2
            return rate * (1 + 0.004 * WOBBLE[(t // period) % len(WOBBLE)])
    return 0.0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--period", type=int, default=10, help="seconds between readings (default 10)")
    parser.add_argument("--leak", type=float, default=0.0, help="a steady leak, in litres per hour (default none)")
    parser.add_argument("--leak-from", default="02:00", help="when the leak starts, HH:MM (default 02:00)")
    parser.add_argument("--rearm-every", type=int, default=15, help="minutes between rearms (default 15)")
    args = parser.parse_args()
    if args.period < 1 or DAY % args.period:
        parser.error("--period must divide a day into whole readings")
    leak_from = seconds(args.leak_from)
    rearm = args.rearm_every * 60

    out = sys.stdout
    out.write("debit,debitPrecedent,temps,rearmement\n")
    previous = 0
    for t in range(0, DAY, args.period):
        flow = household_flow(t, args.period) + (args.leak if t >= leak_from else 0.0)
        debit = min(65535, int(round(flow)))
        rearmement = 1 if (t + args.period) % rearm == 0 else 0
        out.write(f"{debit},{previous},{t},{rearmement}\n")
        previous = debit


if __name__ == "__main__":
    main()
