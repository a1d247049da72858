#!/usr/bin/env python3
"""sundrel-report's results without the program: CSV files and JSON."""
import argparse
import csv
import json
import os
import subprocess
import sys
import tempfile
import unittest

TOOLS = {}


def run(*args, cwd=None, check=True):
    result = subprocess.run(list(args), capture_output=True, text=True, encoding="utf-8",
                            cwd=cwd)
    if check and result.returncode != 0:
        raise AssertionError(f"{args} exited {result.returncode}: {result.stderr}")
    return result


class ReportCli(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        # 0.05 mm of 60 mm corrugation on the left rail: 0.1 mm peak-to-peak
        # in every window of the 30-100 mm band, five times its limit.
        cls.left, cls.right = run(
            TOOLS["synth"], "--length", "250", "--start", "1000", "--left", "60:0.05",
            "--time", "20261210223000", cls.folder.name).stdout.split()

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def read_csv(self, name):
        with open(os.path.join(self.folder.name, "csv", name), encoding="utf-8") as f:
            return list(csv.reader(f))

    def test_csv_files_hold_sections_acceptance_stretches_and_spectrum(self):
        result = run(TOOLS["report"], "--csv", os.path.join(self.folder.name, "csv"), self.left,
                     cwd=self.folder.name)
        self.assertEqual(result.stdout, "")
        self.assertFalse(os.path.exists(os.path.join(self.folder.name, "Report")),
                         "no workbook unless -o asks for one")
        sections = self.read_csv("sections.csv")
        self.assertEqual(sections[0][:3], ["钢轨", "区段", "30-100mm超限比(%)"])
        self.assertEqual(len(sections), 1 + 2 * 3)  # both rails, three sections
        acceptance = self.read_csv("acceptance.csv")
        run_left = [row for row in acceptance if row[:3] == ["左轨", "全程", "30-100mm"]]
        self.assertEqual(run_left[0][-1], "不合格")
        run_right = [row for row in acceptance if row[:3] == ["右轨", "全程", "30-100mm"]]
        self.assertEqual(run_right[0][-1], "合格")
        stretches = self.read_csv("stretches.csv")
        self.assertEqual(stretches[1][:2], ["左轨", "30-100mm"])
        spectrum = self.read_csv("spectrum.csv")
        self.assertEqual(spectrum[0], ["钢轨", "区段", "波长(mm)", "粗糙度级(dB)",
                                       "ISO 3095限值(dB)", "说明"])
        level_63 = [row for row in spectrum if row[:3] == ["左轨", "全程", "63"]][0]
        self.assertGreater(float(level_63[3]), 25)  # 20 lg(50 / √2) = 31 dB

    def test_json_is_one_document_of_the_same_results(self):
        document = json.loads(run(TOOLS["report"], "--json", self.left,
                                  cwd=self.folder.name).stdout)
        self.assertEqual(document["limits_mm"], [0.1, 0.1, 0.1, 0.1])
        self.assertEqual([f["rail"] for f in document["files"]], ["left", "right"])
        left = document["rails"][0]
        self.assertEqual(left["rail"], "left")
        self.assertFalse(left["run"][0]["passes"])
        self.assertIsNone(left["run"][3]["passes"], "1000-3000 mm is not judged by default")
        self.assertEqual(len(left["sections"]), 3)
        self.assertEqual(len(left["spectrum_db"]), 17)
        self.assertGreater(left["grind_length_m"], 200)
        self.assertEqual(document["spectrum_bands"][15]["nominal_mm"], 63)

    def test_the_acceptance_settings_come_from_the_config(self):
        config = os.path.join(self.folder.name, "config.ini")
        with open(config, "w", encoding="ascii") as f:
            f.write("[ACCEPTANCE_PARA]\ndAccLimit30_100=0.5\n")
        document = json.loads(run(TOOLS["report"], "--json", "--config", config,
                                  self.left).stdout)
        self.assertTrue(document["rails"][0]["run"][0]["passes"])
        with open(config, "w", encoding="ascii") as f:
            f.write("[ACCEPTANCE_PARA]\ndAccWindow30_100=-1\n")
        refused = run(TOOLS["report"], "--json", "--config", config, self.left, check=False)
        self.assertEqual(refused.returncode, 2)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--report", required=True)
    parser.add_argument("--synth", required=True)
    options, rest = parser.parse_known_args()
    TOOLS.update(report=options.report, synth=options.synth)
    unittest.main(argv=[sys.argv[0]] + rest)
