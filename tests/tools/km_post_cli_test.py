#!/usr/bin/env python3
"""Km-posts corrected from the command line: a mistyped start put right in
the library and undone, corrections that do not fit refused, a line's
chainage imported; the recordings never change."""
import csv
import hashlib
import io
import os
import sqlite3
import tempfile
import unittest

from tool_test_support import TOOLS, main, run


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


class KmPostCli(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.path = self.folder.name
        self.library = os.path.join(self.path, "runs.sqlite")
        # Typed K11+000 for a run that began at K12+000.
        self.left, self.right = run(TOOLS["synth"], "--length", "400", "--start", "11000",
                                    "--left", "60:0.04", "--line", "京沪线", "--time",
                                    "20260110223000", self.path).stdout.split()
        self.digests = (digest(self.left), digest(self.right))

    def tearDown(self):
        self.assertEqual((digest(self.left), digest(self.right)), self.digests)
        self.folder.cleanup()

    def report(self, *args, check=True):
        return run(TOOLS["report"], "--library", self.library, *args, check=check)

    def sections(self):
        out = os.path.join(self.path, "csv")
        self.report("--csv", out, self.left)
        with open(os.path.join(out, "sections.csv"), encoding="utf-8") as f:
            return [row[1] for row in csv.reader(f)][1:]

    def stored_start(self):
        with sqlite3.connect(self.library) as db:
            return db.execute("SELECT start_m FROM runs").fetchone()[0]

    def test_a_correction_places_every_output_and_is_undone(self):
        said = self.report("--correct", "--start", "K12+000", "--by", "张工", "--why", "起点输错",
                           self.left).stdout
        self.assertIn("起点 K12+000.00", said)
        self.assertEqual(self.stored_start(), 12000)
        self.assertEqual(self.sections()[0], "12+0-->12+100")
        self.report("--undo-correction", "--by", "李工", self.left)
        self.assertEqual(self.stored_start(), 11000)
        self.assertEqual(self.sections()[0], "11+0-->11+100")
        with sqlite3.connect(self.library) as db:
            made = db.execute("SELECT made_by, reason FROM run_corrections ORDER BY version")
            self.assertEqual(made.fetchall(), [("张工", "起点输错"), ("李工", "")])

    def test_corrections_that_do_not_fit_are_refused_and_nothing_is_kept(self):
        for args, said in ((["--marker", "99999999=K12+0"], "标记点超出记录范围"),
                           (["--end", "K10+000", "--direction", "前进"], "终点公里标与运行方向不符"),
                           (["--end", "K30+000"], "相差过大")):
            result = self.report("--correct", *args, self.left, check=False)
            self.assertEqual(result.returncode, 1, args)
            self.assertIn(said, result.stderr)
        result = self.report("--undo-correction", self.left, check=False)
        self.assertIn("没有可撤销的里程校正", result.stderr)
        for args in (["--start", "K12+"], ["--direction", "north"], ["--marker", "12"]):
            result = self.report("--correct", *args, self.left, check=False)
            self.assertEqual(result.returncode, 2, args)
        result = self.report("--start", "K12+0", self.left, check=False)
        self.assertIn("go with --correct", result.stderr)

    def test_a_lines_chainage_is_imported_and_places_its_runs(self):
        breaks = os.path.join(self.path, "breaks.csv")
        # A long K10 before the run stored: the run moves by its 12.4 m.
        self.report("--store", self.left)
        with open(breaks, "w", encoding="utf-8") as f:
            f.write("公里,长度(米)\nK10,1012.4\n")
        result = self.report("--chainage", "京沪线", "--import", breaks)
        self.assertIn("1 stored runs of 京沪线 moved", result.stderr)
        self.assertAlmostEqual(self.stored_start(), 11012.4, places=6)
        with open(breaks, "w", encoding="utf-8") as f:
            f.write("公里,长度(米)\nK11,987.6\n")
        printed = self.report("--chainage", "京沪线", "--import", breaks).stdout
        self.assertAlmostEqual(self.stored_start(), 11000, places=6)
        self.assertEqual(list(csv.reader(io.StringIO(printed.lstrip("\ufeff")))),
                         [["公里", "长度(米)"], ["11", "987.600"]])
        # K11 is 987.6 m: the 400 m run from K11+000 ends before K12, and
        # its sections still begin at K11's posts.
        self.assertEqual(self.sections()[:2], ["11+0-->11+100", "11+100-->11+200"])
        with open(breaks, "w", encoding="utf-8") as f:
            f.write("K11;987.6\n")
        result = self.report("--chainage", "京沪线", "--import", breaks, check=False)
        self.assertIn("第1行", result.stderr)


class JoinCli(unittest.TestCase):
    """A night recorded in three pieces, reported and stored as one run."""

    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.path = self.folder.name
        self.library = os.path.join(self.path, "runs.sqlite")
        self.pieces = []
        # 0-300 m, 280-600 m, then a gap to 650-900 m of one track from K12.
        for time, start, length in (("20261210220000", 0, 300), ("20261210223000", 280, 320),
                                    ("20261210230000", 650, 250)):
            left, _ = run(TOOLS["synth"], "--length", str(length), "--start", str(12000 + start),
                          "--track-offset", str(start), "--roughness", "0", "--left",
                          "60:0.04", "--line", "京沪线", "--time", time,
                          self.path).stdout.split()
            self.pieces.append(left)
        self.digests = [digest(p) for p in self.pieces]

    def tearDown(self):
        self.assertEqual([digest(p) for p in self.pieces], self.digests)
        self.folder.cleanup()

    def report(self, *args, check=True):
        return run(TOOLS["report"], "--library", self.library, *args, check=check)

    def test_pieces_are_reported_and_stored_as_one_run(self):
        out = os.path.join(self.path, "csv")
        # In any order: joined in the order recorded.
        said = self.report("--join", "--csv", out, self.pieces[2], self.pieces[0],
                           self.pieces[1]).stderr
        self.assertIn("3 段拼接：K12+000.00–K12+299.98，K12+300.00–K12+599.98，"
                      "K12+650.00–K12+899.98；间断 K12+599.98–K12+650.00", said)
        with open(os.path.join(out, "sections.csv"), encoding="utf-8") as f:
            ranges = [row[1] for row in csv.reader(f)][1:]
        left = ranges[:len(ranges) // 2]
        self.assertEqual(left[:7], ["12+0-->12+100", "12+100-->12+200", "12+200-->12+300",
                                    "12+300-->12+400", "12+400-->12+500", "12+500-->12+600",
                                    "12+650-->12+700"])
        stored = self.report("--store", "--join", *self.pieces).stdout
        self.assertIn("joined, run 1", stored)
        with sqlite3.connect(self.library) as db:
            self.assertEqual(db.execute("SELECT start_m, end_m FROM runs").fetchall(),
                             [(12000.0, 12900.0)])

    def test_pieces_that_do_not_continue_each_other_are_refused(self):
        other, _ = run(TOOLS["synth"], "--length", "200", "--start", "12100", "--line", "京广线",
                       "--time", "20261210233000", self.path).stdout.split()
        result = self.report("--join", "--json", self.pieces[0], other, check=False)
        self.assertEqual(result.returncode, 1)
        self.assertIn("线路不同，无法拼接", result.stderr)
        result = self.report("--join", self.pieces[0], check=False)
        self.assertEqual(result.returncode, 2)


if __name__ == "__main__":
    main("report", "synth")
