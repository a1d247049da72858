#!/usr/bin/env python3
"""sundrel-report's results without the program: CSV files and JSON."""
import csv
import hashlib
import json
import os
import resource
import shutil
import signal
import subprocess
import tempfile
import unittest

from tool_test_support import TOOLS, main, run, workbook_sheets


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

    def test_a_number_the_config_cannot_hold_is_refused_by_key_and_value(self):
        # Read as 0 they meant "not judged" or 0 %: every band passed silently.
        config = os.path.join(self.folder.name, "typo.ini")
        for line in ["dAccLimit30_100=0,02", "dAccLimit30_100=O.02", "dAccAllowedShare=abc",
                     "dAccLimit30_100=０.０２", "dAccWindow30_100=0"]:
            with open(config, "w", encoding="gbk") as f:
                f.write("[ACCEPTANCE_PARA]\n" + line + "\n")
            refused = run(TOOLS["report"], "--json", "--config", config, self.left, check=False)
            self.assertEqual(refused.returncode, 2, line)
            self.assertIn(line, refused.stderr)
            self.assertEqual(refused.stdout, "", line)

    def digests(self, *paths):
        def digest(path):
            with open(path, "rb") as f:
                return hashlib.sha256(f.read()).hexdigest()
        return [digest(path) for path in paths]

    def test_no_output_replaces_a_recording_or_a_file_the_call_reads(self):
        config = os.path.join(self.folder.name, "guard.ini")
        with open(config, "w", encoding="ascii") as f:
            f.write("[ACCEPTANCE_PARA]\ndAccLimit30_100=0.5\n")
        copy = os.path.join(self.folder.name, "renamed.xlsx")
        shutil.copyfile(self.right, copy)  # a recording under a report's name
        csv_folder = os.path.join(self.folder.name, "csv_guard")
        os.makedirs(csv_folder, exist_ok=True)
        shutil.copyfile(self.left, os.path.join(csv_folder, "spectrum.csv"))
        before = self.digests(self.left, self.right, config, copy,
                              os.path.join(csv_folder, "spectrum.csv"))
        cases = [
            (["-o", self.right], "is a recording"),
            (["--pdf", self.left], "is a recording"),
            (["-o", copy], "is a recording"),
            (["--csv", csv_folder], "is a recording"),
            (["-o", config], "is read by this call"),
            (["-o", "same.out", "--pdf", "same.out"], "two outputs"),
        ]
        for arguments, reason in cases:
            result = run(TOOLS["report"], "--config", config, *arguments, self.left,
                         cwd=self.folder.name, check=False)
            self.assertEqual(result.returncode, 2, arguments)
            self.assertIn(reason, result.stderr, arguments)
            self.assertEqual(self.digests(self.left, self.right, config, copy,
                                          os.path.join(csv_folder, "spectrum.csv")), before,
                             arguments)
        self.assertFalse(os.path.exists(os.path.join(self.folder.name, "same.out")))

    def test_csv_files_are_replaced_together_or_not_at_all(self):
        folder = os.path.join(self.folder.name, "csv_full")
        os.makedirs(folder, exist_ok=True)
        names = ["sections.csv", "acceptance.csv", "stretches.csv", "spectrum.csv"]
        for name in names:
            with open(os.path.join(folder, name), "w", encoding="ascii") as f:
                f.write("old\n")

        def full_disk():  # no file of the tool may grow past 4 KiB
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (4096, resource.RLIM_INFINITY))

        result = subprocess.run([TOOLS["report"], "--csv", folder, self.left], capture_output=True,
                                text=True, cwd=self.folder.name, preexec_fn=full_disk)
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertEqual(sorted(os.listdir(folder)), sorted(names), "no temporary file left")
        for name in names:
            with open(os.path.join(folder, name), encoding="ascii") as f:
                self.assertEqual(f.read(), "old\n", name)


class RunLibraryCli(unittest.TestCase):
    """A season's recordings into the library, a comparison, a history."""

    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.season = os.path.join(self.folder.name, "season")
        self.library = os.path.join(self.folder.name, "runs.sqlite")
        # The same rough track three times, its corrugation growing.
        for month, amplitude in (("01", "0.01"), ("03", "0.03"), ("05", "0.05")):
            run(TOOLS["synth"], "--length", "250", "--start", "1000", "--left",
                "60:" + amplitude, "--roughness", "0.01", "--line", "京沪线",
                "--time", f"2026{month}10223000", self.season)

    def tearDown(self):
        self.folder.cleanup()

    def test_store_compare_and_history(self):
        stored = run(TOOLS["report"], "--store", "--library", self.library, self.season)
        lines = stored.stdout.splitlines()
        self.assertEqual(len(lines), 4, stored.stdout)  # a line per pair and a total
        self.assertTrue(lines[0].startswith("[1/3] "), lines[0])
        self.assertIn("3 pairs stored", lines[-1])
        # Stored again, two pairs at a time: the same three runs, updated, and
        # the same lines in the same order.
        again = run(TOOLS["report"], "--store", "--jobs", "2", "--library", self.library,
                    self.season)
        self.assertEqual(again.stdout, stored.stdout)
        history = json.loads(run(TOOLS["history"], "--library", self.library, "--line", "京沪线",
                                 "--from", "1000", "--to", "1250", "--json").stdout)
        self.assertEqual([r["start_time"] for r in history["runs"]],
                         ["20260110223000", "20260310223000", "20260510223000"])
        self.assertEqual(len(history["stretches"]), 3)
        left = [v["peak_to_peak_mm"] for v in history["stretches"][0]["values"]
                if v["rail"] == "left"]
        self.assertEqual(len(left), 3)
        self.assertLess(left[0], left[1])
        self.assertLess(left[1], left[2])
        # The left rail's growth, fitted on its three runs, reaches the
        # 30-100 mm limit of 0.02 mm (the config's default) after May...
        forecast = next(f for f in history["stretches"][0]["forecasts"] if f["rail"] == "left")
        self.assertEqual(history["limit_mm"], 0.02)
        self.assertEqual(forecast["runs"], 3)
        self.assertGreater(forecast["growth_percent_per_year"], 100)
        self.assertIn(forecast["forecast"], ("已超限", forecast["crossing_date"]))
        # ...and 0.5 mm some time after it; the smooth right rail does not grow.
        later = json.loads(run(TOOLS["history"], "--library", self.library, "--line", "京沪线",
                               "--from", "1000", "--to", "1250", "--json", "--limit",
                               "0.5").stdout)
        stretch = later["stretches"][0]["forecasts"]
        left_date = next(f for f in stretch if f["rail"] == "left")["forecast"]
        self.assertRegex(left_date, r"^20\d\d-\d\d-\d\d$")
        self.assertGreater(left_date, "2026-05-10")
        rows = list(csv.reader(run(TOOLS["history"], "--library", self.library, "--line",
                                   "京沪线", "--from", "1000", "--to", "1250").stdout
                               .splitlines()))
        self.assertEqual(rows[0], ["区段", "测量时间", "钢轨", "最大窗口值(mm)", "超限比例(%)",
                                   "年增长率(%)", "预计超限", "评判统计量"])
        self.assertEqual(rows[1][7], "谷深平均值")
        self.assertEqual(len(rows), 1 + 3 * 3 * 2)
        # Km-posts of the stretches to the centimetre, start times as people read them.
        self.assertEqual(rows[1][:2], ["K1+000.00-->K1+100.00", "2026-01-10 22:30:00"])

        later = os.path.join(self.season, "20260510223000_left.raw")
        earlier = os.path.join(self.season, "20260110223000_left.raw")
        document = json.loads(run(TOOLS["report"], "--json", "--compare", earlier, later).stdout)
        comparison = document["comparison"]
        self.assertEqual(comparison["before"], "20260110223000")
        self.assertEqual(comparison["after"], "20260510223000")
        section = comparison["rails"][0]["sections"][0]
        self.assertAlmostEqual(section["offset_m"], 0, delta=0.05)
        band = section["bands"][0]
        self.assertGreater(band["peak_to_peak_after_mm"], band["peak_to_peak_before_mm"] + 0.05)
        out = os.path.join(self.folder.name, "csv")
        run(TOOLS["report"], "--csv", out, "--compare", earlier, later)
        self.assertTrue(os.path.exists(os.path.join(out, "compare.csv")))
        self.assertTrue(os.path.exists(os.path.join(out, "alignment.csv")))

    def test_storing_a_folder_says_each_pair_on_stderr_in_order(self):
        folder = os.path.join(self.folder.name, "night")
        for time in ("20261210223000", "20261211010000"):
            run(TOOLS["synth"], "--length", "100", "--time", time, folder)
        expected = [f"sundrel-report: [1/2] {folder}/20261210223000_left.raw stored as run 1",
                    f"sundrel-report: [2/2] {folder}/20261211010000_left.raw stored as run 2"]
        for jobs in ("1", "2"):
            stored = run(TOOLS["report"], "--store", "--jobs", jobs, "--library", self.library,
                         folder)
            self.assertEqual(stored.stderr.splitlines(), expected, jobs)
            self.assertEqual(len(stored.stdout.splitlines()), 3, jobs)

    def test_a_library_that_cannot_be_opened_fails_the_store(self):
        result = run(TOOLS["report"], "--store", "--library",
                     "postgresql://nobody@127.0.0.1:1/runs", self.season, check=False)
        self.assertEqual(result.returncode, 1)
        self.assertIn("运行库无法打开", result.stderr)


class AcceptanceSheetCli(unittest.TestCase):
    """A grinding job's acceptance sheet from the runs before and after."""

    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        path = self.folder.name
        self.before, _ = run(TOOLS["synth"], "--length", "400", "--start", "3000", "--left",
                             "60:0.03", "--line", "京沪线", "--time", "20261101220000",
                             os.path.join(path, "before")).stdout.split()
        self.after, _ = run(TOOLS["synth"], "--length", "400", "--start", "3000", "--line",
                            "京沪线", "--time", "20261201220000",
                            os.path.join(path, "after")).stdout.split()

    def tearDown(self):
        self.folder.cleanup()

    def sheet(self, *args, check=True):
        return run(TOOLS["report"], "--acceptance-sheet", "--from", "3100", "--to", "3300",
                   "--unit", "打磨一队", "--inspector", "王工", *args, check=check,
                   cwd=self.folder.name)

    def test_the_sheet_as_json_csv_and_pdf(self):
        # Given after first: the earlier run is the before all the same.
        document = json.loads(self.sheet("--json", self.after, self.before).stdout)
        self.assertEqual((document["before"], document["after"]),
                         ("20261101220000", "20261201220000"))
        self.assertTrue(document["passes"])
        self.assertEqual(document["from"], "K3+100.00")
        self.assertEqual(document["inspector"], "王工")
        first = next(r for r in document["rows"] if r["rail"] == "left" and r["band"] == "30-100mm")
        self.assertGreater(first["before_mm"], first["after_mm"])
        self.assertEqual(first["verdict"], "合格")
        self.assertEqual(len(document["rows"]), 2 * 2 * 4)
        out = os.path.join(self.folder.name, "sheet")
        pdf = os.path.join(out, "sheet.pdf")
        self.sheet("--csv", out, "--pdf", pdf, self.before, self.after)
        with open(os.path.join(out, "acceptance_sheet.csv"), encoding="utf-8") as f:
            rows = list(csv.reader(f))
        self.assertEqual(rows[0], ["线路", "京沪线"])
        text = run("pdftotext", "-layout", pdf, "-").stdout
        for said in ("钢轨打磨作业质量验收表", "打磨一队", "验收结论：合格", "验收人（签字）"):
            self.assertIn(said, text)
        book = os.path.join(out, "sheet.xlsx")
        self.assertEqual(self.sheet("-o", book, self.before, self.after).stdout.strip(), book)
        cells = workbook_sheets(book)["验收单"]
        self.assertEqual(cells["A1"][0], "钢轨打磨作业质量验收表")
        self.assertEqual((cells["A2"][0], cells["B2"][0]), ("线路", "京沪线"))
        texts = [text for text, _ in cells.values()]
        self.assertIn("验收结论：合格", texts)
        verdicts = [t for t in texts if t in ("合格", "不合格", "未评判", "未覆盖")]
        self.assertEqual(len(verdicts), 2 * 2 * 4)
        self.assertNotIn("不合格", verdicts)

    def test_bad_usage_and_a_range_outside_the_runs(self):
        for args in (["--acceptance-sheet", self.before, self.after],
                     ["--acceptance-sheet", "--from", "0", "--to", "1", self.before],
                     ["--from", "0", self.before]):
            result = run(TOOLS["report"], *args, check=False)
            self.assertEqual(result.returncode, 2, args)
        result = run(TOOLS["report"], "--acceptance-sheet", "--from", "9000", "--to", "9100",
                     self.before, self.after, check=False)
        self.assertEqual(result.returncode, 1)
        self.assertIn("has no section", result.stderr)


if __name__ == "__main__":
    main("report", "synth", "history")
