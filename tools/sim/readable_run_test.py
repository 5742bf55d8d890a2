#!/usr/bin/env python3
"""The leak chart's worked run as a user reads it back: its CSV with --with-inputs and --step-time
through Python's csv module, as a script or pandas would, and its plot of the leak's last steps,
chosen signals only, through an XML parser, as a browser would.

  readable_run_test.py --sim PATH --input leak_worked_run.csv --golden worked_run.csv --workdir DIR

--golden is the same run's CSV without the inputs and the time, whose every other cell the run
must repeat.
"""

import argparse
import csv
import shutil
import subprocess
import sys
import unittest
import xml.etree.ElementTree as ElementTree
from pathlib import Path

TUNING = ["--param", "debitMaxi=1000", "--param", "debitMini=100", "--param", "debitRupture=2000",
          "--param", "volumeMaxi=500", "--param", "volumeMini=50"]
INPUTS = ["debit", "debitPrecedent", "temps", "rearmement"]
OUTPUTS = ["debitDetecte", "debitStable", "tempsFuite", "switchOn", "volumeCourant", "debitSortant"]
LEAK = "Chart/Tarvik.detectionFuite.FuiteDetectee"
CHOSEN = ["debit", "rearmement", "switchOn", "volumeCourant", LEAK]
SVG = "{http://www.w3.org/2000/svg}"

ARGS = None


def read_csv(path):
    with open(path, newline="", encoding="utf-8") as file:
        reader = csv.DictReader(file)
        return reader.fieldnames, list(reader)


class WorkedRunReadBack(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = Path(ARGS.workdir)
        shutil.rmtree(cls.folder, ignore_errors=True)
        cls.folder.mkdir(parents=True)
        command = [ARGS.sim, "tarvik_complet_IHM", "--in", ARGS.input, *TUNING, "--states", "--with-inputs",
                   "--step-time", "1", "--out", "run.csv", "--plot", "run.svg", "--plot-range", "1835:1845",
                   "--plot-signals", ",".join(CHOSEN)]
        done = subprocess.run(command, cwd=cls.folder, capture_output=True, text=True, check=False)
        if done.returncode != 0:
            raise AssertionError(f"{command} exited with {done.returncode}:\n{done.stderr}")
        cls.header, cls.rows = read_csv(cls.folder / "run.csv")
        cls.svg = ElementTree.parse(cls.folder / "run.svg").getroot()

    def test_the_time_and_the_inputs_come_after_the_step_and_before_the_outputs(self):
        self.assertEqual(self.header[:2 + len(INPUTS) + len(OUTPUTS)], ["step", "time", *INPUTS, *OUTPUTS])
        self.assertIn(LEAK, self.header[2 + len(INPUTS) + len(OUTPUTS):])

    def test_each_step_is_one_second_after_the_last_from_time_zero(self):
        self.assertEqual(len(self.rows), 1846)
        for row in self.rows:
            self.assertEqual(row["time"], str(int(row["step"]) - 1))

    def test_the_inputs_are_the_input_files_rows(self):
        _, given = read_csv(ARGS.input)
        self.assertEqual(len(given), len(self.rows))
        for written, read in zip(self.rows, given):
            self.assertEqual([float(written[name]) for name in INPUTS], [float(read[name]) for name in INPUTS],
                             f"step {written['step']}")

    def test_every_output_and_state_is_the_run_without_the_inputs(self):
        header, golden = read_csv(ARGS.golden)
        self.assertEqual(len(golden), len(self.rows))
        for written, expected in zip(self.rows, golden):
            self.assertEqual({name: written[name] for name in header}, expected)

    def test_the_leak_and_the_rearming_read_at_their_steps(self):
        by_step = {int(row["step"]): row for row in self.rows}
        first_leak = min(step for step, row in by_step.items() if row[LEAK] == "1")
        self.assertEqual((first_leak, by_step[first_leak]["time"]), (1840, "1839"))
        self.assertEqual([by_step[step]["switchOn"] for step in range(1839, 1844)], ["1", "0", "0", "1", "1"])
        self.assertEqual([by_step[step]["rearmement"] for step in range(1840, 1844)], ["0", "0", "1", "1"])

    def strips(self):
        return [group for group in self.svg.iter(f"{SVG}g") if group.get("data-column") is not None]

    def texts(self, element, kind):
        return [text.text for text in element.iter(f"{SVG}text") if text.get("class") == kind]

    def test_the_plot_draws_the_chosen_signals_in_their_order_named_as_the_csv_names_them(self):
        strips = self.strips()
        self.assertEqual([strip.get("data-column") for strip in strips], CHOSEN)
        self.assertEqual([strip.get("class") for strip in strips], ["input", "input", "output", "output", "state"])
        self.assertEqual([self.texts(strip, "name") for strip in strips], [[name] for name in CHOSEN])

    def test_the_x_axis_is_in_seconds_over_the_range(self):
        axis = next(group for group in self.svg.iter(f"{SVG}g") if group.get("class") == "axis")
        self.assertEqual(self.texts(axis, "tick"), ["1836", "1838", "1840", "1842", "1844"])
        self.assertIn("time (s)", [text.text for text in axis.iter(f"{SVG}text")])

    def test_each_line_strip_labels_zero_and_round_values_of_the_ranges_steps(self):
        labels = {strip.get("data-column"): self.texts(strip, "tick") for strip in self.strips()}
        self.assertEqual(labels, {"debit": ["100"], "rearmement": ["0", "0.5", "1"], "switchOn": ["0", "0.5", "1"],
                                  "volumeCourant": ["0", "20", "40"], LEAK: []})

    def test_the_leak_is_drawn_over_its_steps_of_the_range(self):
        # Steps 1836 to 1846 (1835 s to 1845 s) over x 300 to 930; the leak from step 1840 to 1842.
        leak = self.strips()[-1]
        bars = [(rect.get("x"), rect.get("width")) for rect in leak.iter(f"{SVG}rect") if rect.get("class") == "active"]
        step = 630 / 11
        self.assertEqual(bars, [(f"{300 + 4 * step:.2f}", f"{3 * step:.2f}")])


def main():
    global ARGS
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--sim", required=True)
    parser.add_argument("--input", required=True)
    parser.add_argument("--golden", required=True)
    parser.add_argument("--workdir", required=True)
    ARGS, rest = parser.parse_known_args()
    # The run is made in its own folder: the paths given are taken from where the test started.
    for name in ("sim", "input", "golden", "workdir"):
        setattr(ARGS, name, str(Path(getattr(ARGS, name)).resolve()))
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
