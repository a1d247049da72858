#!/usr/bin/env python3
"""The kestova and sundrel-synth command-line tools, as a user runs them."""
import json
import os
import tempfile
import unittest

from tool_test_support import TOOLS, main, run


class KestovaCli(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        out = run(TOOLS["synth"], "--length", "250", "--start", "1000", "--left", "60:0.06",
                  "--line", "京沪线", "--department", "工务段", "--staff", "张三",
                  "--time", "20261210223000", cls.folder.name).stdout.split()
        cls.left, cls.right = out
        cls.messages = [json.loads(line) for line in run(
            TOOLS["kestova"], "analyse", "--json", "--limits", "0.1,0.2,0.3,0.4",
            cls.left, cls.right).stdout.splitlines()]

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def test_synth_names_files_as_the_acquisition_does(self):
        self.assertEqual(os.path.basename(self.left), "20261210223000_left.raw")
        self.assertEqual(os.path.basename(self.right), "20261210223000_right.raw")

    def test_json_lines_come_in_message_order_per_file(self):
        codes = [m.get("code", "file") for m in self.messages]
        one_file = [13, 64, 12, 14, 15, 16, 17, 18, 19, "file"]
        self.assertEqual(codes, one_file + one_file)
        self.assertEqual(self.messages[9], {"file": self.left, "return": 0})

    def test_keys_are_exactly_the_documented_ones(self):
        info, inversion, profile = self.messages[0], self.messages[1], self.messages[2]
        self.assertEqual(list(info), ["code", "lparam", "lineName", "department", "staffName",
                                      "startTime", "forward", "startPosition", "endPosition"])
        self.assertEqual((info["lineName"], info["department"], info["staffName"]),
                         ("京沪线", "工务段", "张三"))
        self.assertEqual(info["startPosition"], 1000.0)
        self.assertEqual(info["endPosition"], 1250.0)
        self.assertEqual(list(inversion), ["code", "lparam", "requested", "inversion", "fallback",
                                           "sensor3OffsetMm", "offsetMeasured", "offsetSpreadMm",
                                           "misfit", "noiseMm"])
        self.assertEqual(list(profile), ["code", "lparam", "count"])  # arrays only on request
        self.assertEqual(profile["count"], 12500)
        ratios = self.messages[7]
        self.assertEqual(list(ratios), ["code", "lparam", "count", "data", "axis"])
        self.assertEqual(ratios["axis"], [1.0, 2.0, 3.0, 4.0])
        sections = self.messages[8]
        self.assertEqual(sections["count"], len(sections["sections"]))
        first = sections["sections"][0]
        self.assertEqual(list(first), ["range", "side", "bands"])
        self.assertEqual(first["range"], "1+0-->1+100")
        self.assertEqual(list(first["bands"][0]), ["ratio", "peakToPeak", "position"])
        self.assertEqual(self.messages[12]["lparam"], 2)  # the right file's profile

    def test_arrays_carry_data_and_distances(self):
        lines = run(TOOLS["kestova"], "analyse", "--json", "--arrays", self.left).stdout
        profile = json.loads(lines.splitlines()[2])
        self.assertEqual(len(profile["data"]), profile["count"])
        self.assertEqual(profile["axis"][0], 1000.0)
        self.assertAlmostEqual(profile["axis"][1] - profile["axis"][0], 0.02, places=12)

    def test_the_four_sensor_inversion_finds_3_where_the_trolley_has_it(self):
        # sundrel-synth's trolley has 3# at -28 mm unless told otherwise.
        inversion = self.messages[1]
        self.assertEqual((inversion["requested"], inversion["inversion"]),
                         ("four-sensor", "four-sensor"))
        self.assertTrue(inversion["offsetMeasured"])
        self.assertAlmostEqual(inversion["sensor3OffsetMm"], -28.0, delta=0.3)
        given = [json.loads(line) for line in run(
            TOOLS["kestova"], "analyse", "--json", "--sensor3-offset", "-28", self.left
        ).stdout.splitlines()][1]
        self.assertEqual((given["sensor3OffsetMm"], given["offsetMeasured"]), (-28.0, False))
        # The exported Analyse: the chord of three, and no word of it.
        legacy = [json.loads(line).get("code", "file") for line in run(
            TOOLS["kestova"], "analyse", "--json", "--inversion", "three-sensor", self.left
        ).stdout.splitlines()]
        self.assertEqual(legacy, [13, 12, 14, 15, 16, 17, 18, 19, "file"])
        text = run(TOOLS["kestova"], "analyse", self.left).stdout
        self.assertRegex(text, r"Inversion: +four-sensor, 3# at -2[78]\.\d\d mm \(measured\)")

    def test_summary_shows_the_file_and_its_sections(self):
        text = run(TOOLS["kestova"], "analyse", self.left).stdout
        self.assertIn("京沪线", text)
        self.assertIn("1+0-->1+100", text)
        self.assertIn("Exceed ratio", text)

    def test_assess_judges_the_corrugated_rail_failing_and_the_smooth_one_passing(self):
        # The left rail carries 60 mm waves of 0.06 mm over the whole run,
        # far over the 30-100 mm band's limit of 0.02 mm; the right has none.
        lines = run(TOOLS["kestova"], "analyse", "--json", "--assess", self.left,
                    self.right).stdout.splitlines()
        judged = [json.loads(line)["assessment"] for line in lines if '"assessment"' in line]
        self.assertEqual([j["side"] for j in judged], ["left", "right"])
        left, right = judged
        self.assertEqual([b["band"] for b in left["bands"]],
                         ["30-100", "100-300", "300-1000", "1000-3000"])
        self.assertFalse(left["passes"])
        self.assertFalse(left["bands"][0]["passes"])
        self.assertGreater(left["bands"][0]["sharePercent"], 90)
        self.assertEqual(left["bands"][0]["limitMm"], 0.02)
        self.assertTrue(all(b["passes"] for b in left["bands"][1:]))
        self.assertEqual(left["bands"][3]["judged"], False)  # no limit by default
        self.assertTrue(left["stretches"])
        self.assertEqual({s["band"] for s in left["stretches"]}, {"30-100"})
        self.assertGreater(left["grindLengthM"], 200)
        self.assertTrue(right["passes"])
        self.assertTrue(all(b["passes"] and b["sharePercent"] < 5 for b in right["bands"]))
        self.assertEqual(right["stretches"], [])
        self.assertEqual(right["grindLengthM"], 0)
        # Each judgement comes just before its file's last line.
        self.assertIn('"assessment"', lines[lines.index(json.dumps(
            {"file": self.left, "return": 0}, separators=(",", ":"))) - 1])

        text = run(TOOLS["kestova"], "analyse", "--assess", self.left, self.right).stdout
        left_text, right_text = text.split("File: ")[1:]
        self.assertRegex(left_text, r"Acceptance: +fails")
        self.assertRegex(left_text, r"30-100 mm +600 +0\.020 +\d+\.\d\d +\d\.\d{4} +fails")
        self.assertRegex(left_text, r"1000-3000 mm .* not judged")
        self.assertRegex(left_text, r"Stretches to grind: 1, ")
        self.assertRegex(left_text, r"30-100 mm +K1\+\d{3}\.\d\d +K1\+\d{3}\.\d\d")
        self.assertRegex(right_text, r"Acceptance: +passes")
        self.assertIn("Stretches to grind: none", right_text)
        # Without --assess nothing is judged.
        self.assertNotIn("Acceptance", run(TOOLS["kestova"], "analyse", self.left).stdout)

    def test_exit_status_is_the_first_failure(self):
        missing = os.path.join(self.folder.name, "missing.raw")
        result = run(TOOLS["kestova"], "analyse", "--json", self.left, missing, check=False)
        self.assertEqual(result.returncode, 9)
        self.assertEqual(json.loads(result.stdout.splitlines()[-1]),
                         {"file": missing, "return": 9})
        bad_limit = run(TOOLS["kestova"], "analyse", "--limits", "2,0,0,0", self.left,
                        check=False)
        self.assertEqual(bad_limit.returncode, 14)

    def test_jobs_give_the_output_of_one_thread_in_file_order(self):
        missing = os.path.join(self.folder.name, "missing.raw")
        files = [self.left, missing, self.right, self.left, self.right]
        for extra in ([], ["--json", "--arrays"]):
            alone = run(TOOLS["kestova"], "analyse", *extra, *files, check=False)
            together = run(TOOLS["kestova"], "analyse", "--jobs", "3", *extra, *files,
                           check=False)
            self.assertEqual(together.stdout, alone.stdout, extra)
            self.assertEqual((alone.returncode, together.returncode), (9, 9))

    def test_bad_usage_exits_2_with_a_message(self):
        for args in (["analyse"], ["analyse", "--limits", "0.1,0.1", self.left],
                     ["analyse", "--limits", "nan,0.1,0.1,0.1", self.left],
                     ["analyse", "--jobs", "0", self.left], ["analyse", "--jobs", "x", self.left],
                     ["frobnicate", self.left], ["analyse", "--arrays", self.left],
                     ["analyse", "--inversion", "two-sensor", self.left],
                     ["analyse", "--sensor3-offset", "200", self.left], []):
            result = run(TOOLS["kestova"], *args, check=False)
            self.assertEqual(result.returncode, 2, args)
            self.assertIn("usage", result.stderr)

    def test_synth_refuses_counts_beyond_what_it_holds(self):
        with tempfile.TemporaryDirectory() as folder:
            for option, value in (("--spikes", "1e10"), ("--junk", "-1"), ("--seed", "2.5")):
                result = run(TOOLS["synth"], "--length", "30", option, value, folder, check=False)
                self.assertEqual(result.returncode, 2, (option, value))
                self.assertIn(option, result.stderr)
                self.assertEqual(os.listdir(folder), [], (option, value))


if __name__ == "__main__":
    main("kestova", "synth")
