#!/usr/bin/env python3
"""The grinding plan over a library of two lines: one stretch failing now,
one whose corrugation grows towards its limit, merged, ranked and totalled."""
import csv
import io
import json
import os
import re
import zipfile
import tempfile
import unittest

from tool_test_support import TOOLS, main, run, workbook_sheets


class PlanCli(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.library = os.path.join(cls.folder.name, "runs.sqlite")
        season = os.path.join(cls.folder.name, "season")
        # 京沪线: 60 mm waves over the whole 250 m on the left rail, growing
        # by half every two months, still under 0.02 mm in May.
        for month, amplitude in (("01", "0.0030"), ("03", "0.0045"), ("05", "0.0068")):
            run(TOOLS["synth"], "--length", "250", "--start", "1000", "--roughness", "0",
                "--left", "60:" + amplitude, "--line", "京沪线", "--time",
                f"2026{month}10223000", season)
        # 京广线: one survey, its right rail's 60 mm waves of 0.06 mm fail now.
        run(TOOLS["synth"], "--length", "300", "--start", "5000", "--roughness", "0",
            "--right", "60:0.03", "--line", "京广线", "--time", "20260420223000", season)
        run(TOOLS["report"], "--store", "--library", cls.library, season)

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def plan(self, *args):
        return run(TOOLS["plan"], "--library", self.library, "--today", "2026-05-11",
                   *args).stdout

    def test_failing_first_then_forecast_merged_and_totalled(self):
        document = json.loads(self.plan("--json"))
        jobs = document["jobs"]
        self.assertEqual([job["line"] for job in jobs], ["京广线", "京沪线"])
        failing, forecast = jobs
        # The 300 m failing in the 30-100 mm band: one job of the right rail.
        self.assertTrue(failing["fails_now"])
        self.assertEqual(failing["rails"], ["right"])
        self.assertEqual(failing["bands"], ["30-100mm"])
        self.assertEqual(failing["from"], "K5+000.00")
        self.assertGreater(failing["length_m"], 250)
        self.assertGreater(failing["severity"], 1)
        # The growing left rail: forecast within 180 days of May, resting on
        # its three runs.
        self.assertFalse(forecast["fails_now"])
        self.assertEqual(forecast["rails"], ["left"])
        self.assertGreater(forecast["forecast_date"], "2026-05-11")
        self.assertLess(forecast["forecast_date"], "2026-11-08")
        self.assertEqual(len(forecast["runs"]), 3)
        self.assertEqual([t["line"] for t in document["totals"]], ["京广线", "京沪线"])
        self.assertEqual([t["jobs"] for t in document["totals"]], [1, 1])

    def test_the_horizon_and_the_lines_choose_the_jobs(self):
        # A month ahead the growing line is not yet due.
        jobs = json.loads(self.plan("--json", "--horizon", "30"))["jobs"]
        self.assertEqual([job["line"] for job in jobs], ["京广线"])
        jobs = json.loads(self.plan("--json", "--line", "京沪线"))["jobs"]
        self.assertEqual([job["line"] for job in jobs], ["京沪线"])

    def test_csv_files_and_bad_usage(self):
        out = os.path.join(self.folder.name, "plan")
        self.plan("--csv", out)
        with open(os.path.join(out, "plan.csv"), encoding="utf-8-sig") as f:
            rows = list(csv.reader(f))
        self.assertEqual(rows[0][:4], ["序号", "线路", "起点", "终点"])
        self.assertEqual(rows[1][9], "已超限")
        self.assertTrue(rows[2][9].startswith("预计 2026-"), rows[2])
        printed = list(csv.reader(io.StringIO(self.plan().lstrip("\ufeff"))))
        self.assertEqual(printed, rows)
        for args in (["--horizon", "-1"], ["--today", "2026-13-45x"], ["--csv", out, "--json"]):
            result = run(TOOLS["plan"], "--library", self.library, *args, check=False)
            self.assertEqual(result.returncode, 2, args)

    def test_workbook_and_printed_pages(self):
        book = os.path.join(self.folder.name, "out", "plan.xlsx")
        self.assertEqual(self.plan("-o", book).strip(), book)
        sheets = workbook_sheets(book)
        self.assertEqual(list(sheets), ["打磨计划", "线路合计"])
        jobs = sheets["打磨计划"]
        self.assertIn("2026-05-11 起 180 天内预计超限", jobs["A1"][0])
        self.assertEqual(jobs["B2"][0], "线路")
        self.assertEqual((jobs["B3"][0], jobs["J3"][0]), ("京广线", "已超限"))
        self.assertEqual(jobs["A3"], ("1", "number"))
        self.assertTrue(jobs["J4"][0].startswith("预计 2026-"))
        self.assertEqual(sheets["线路合计"]["B2"], ("1", "number"))
        self.assertEqual(failing_cells(book), ["J3"])

        pdf = os.path.join(self.folder.name, "out", "plan.pdf")
        self.assertEqual(self.plan("--pdf", pdf).strip(), pdf)
        text = run("pdftotext", "-layout", pdf, "-").stdout
        for seen in ("钢轨打磨计划", "京广线", "京沪线", "已超限", "各线路合计", "第1页/共1页"):
            self.assertIn(seen, text)
        for args in (["-o", book, "--json"], ["--pdf", pdf, "--csv", "x"]):
            result = run(TOOLS["plan"], "--library", self.library, *args, check=False)
            self.assertEqual(result.returncode, 2, args)


def failing_cells(path):
    """The cells of the first sheet filled in the failing colour."""
    with zipfile.ZipFile(path) as book:
        styles = book.read("xl/styles.xml").decode()
        sheet = book.read("xl/worksheets/sheet1.xml").decode()
    fills = re.findall(r"<fill>.*?</fill>", styles)
    failing_fill = next(i for i, f in enumerate(fills) if "FFFFC7CE" in f)
    formats = re.findall(r"<xf [^>]*>", styles.split("<cellXfs")[1])
    failing_styles = {str(i) for i, f in enumerate(formats)
                      if f'fillId="{failing_fill}"' in f}
    return [r for r, s in re.findall(r'<c r="([A-Z]+[0-9]+)" s="([0-9]+)"', sheet)
            if s in failing_styles]


if __name__ == "__main__":
    main("report", "synth", "plan")
