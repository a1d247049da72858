#!/usr/bin/env python3
"""The run library from the command line: what is not a library or is
damaged, ranges no line has, line names JSON must escape, passwords that
are never printed, a pair that cannot be stored."""
import json
import os
import socket
import sqlite3
import struct
import subprocess
import tempfile
import time
import unittest

from tool_test_support import TOOLS, main, run

SECRET = "s3cret-Pa55"


def file_bytes(path):
    with open(path, "rb") as f:
        return f.read()


class LibraryCli(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.path = self.folder.name

    def tearDown(self):
        self.folder.cleanup()

    def pair(self, name, time_text, line="京沪线"):
        folder = os.path.join(self.path, name)
        left, right = run(TOOLS["synth"], "--length", "250", "--start", "1000", "--left",
                          "60:0.03", "--line", line, "--time", time_text,
                          folder).stdout.split()
        return folder, left, right

    def history(self, library, *extra, check=False):
        return run(TOOLS["history"], "--library", library, "--line", "京沪线", "--from", "1000",
                   "--to", "1250", *extra, check=check)

    def test_history_of_what_is_not_a_run_library_fails_and_leaves_it_alone(self):
        text = os.path.join(self.path, "text.sqlite")
        with open(text, "w") as f:
            f.write("start,line\n1,2\n")
        foreign = os.path.join(self.path, "foreign.sqlite")
        with sqlite3.connect(foreign) as db:
            db.execute("CREATE TABLE photos (name TEXT)")
        library = os.path.join(self.path, "runs.sqlite")
        folder, _, _ = self.pair("season", "20260110223000")
        run(TOOLS["report"], "--store", "--library", library, folder)
        whole = file_bytes(library)
        cut = os.path.join(self.path, "cut.sqlite")
        with open(cut, "wb") as f:
            f.write(whole[:len(whole) // 2])
        for path, said in ((text, "不是本程序的运行库"), (foreign, "不是本程序的运行库"),
                           (cut, "运行库已损坏")):
            before = file_bytes(path)
            result = self.history(path)
            self.assertEqual(result.returncode, 1, path)
            self.assertIn(said, result.stderr)
            self.assertEqual(result.stdout, "", "no bare header")
            self.assertEqual(file_bytes(path), before, path)
        with sqlite3.connect(foreign) as db:
            tables = [row[0] for row in db.execute("SELECT name FROM sqlite_master")]
        self.assertEqual(tables, ["photos"])
        self.assertEqual(self.history(library).returncode, 0)

    def test_history_refuses_ranges_no_line_has(self):
        library = os.path.join(self.path, "runs.sqlite")
        for far in ("inf", "1e300", "1e12", "-2e7"):
            began = time.monotonic()
            result = run(TOOLS["history"], "--library", library, "--line", "京沪线", "--from",
                         "0", "--to", far, check=False)
            self.assertEqual(result.returncode, 2, far)
            self.assertLess(time.monotonic() - began, 10, far)
        # A whole 10 000 km is asked for in a moment, as many stretches as stored.
        folder, _, _ = self.pair("season", "20260110223000")
        run(TOOLS["report"], "--store", "--library", library, folder)
        document = json.loads(run(TOOLS["history"], "--library", library, "--line", "京沪线",
                                  "--from", "-1e7", "--to", "1e7", "--json").stdout)
        self.assertEqual(len(document["stretches"]), 3)

    def test_history_json_holds_a_line_name_with_a_tab(self):
        line = "京沪\t线"
        library = os.path.join(self.path, "runs.sqlite")
        folder, _, _ = self.pair("season", "20260110223000", line=line)
        run(TOOLS["report"], "--store", "--library", library, folder)
        out = run(TOOLS["history"], "--library", library, "--line", line, "--from", "1000",
                  "--to", "1250", "--json").stdout
        document = json.loads(out)
        self.assertEqual(document["line"], line)
        self.assertEqual(len(document["runs"]), 1)

    def test_a_password_is_never_printed(self):
        folder, _, _ = self.pair("season", "20260110223000")
        url = f"postgresql://crew:{SECRET}@127.0.0.1:1/runs"
        cases = [
            [TOOLS["report"], "--store", "--library", url, folder],
            [TOOLS["report"], "--store", "--library", f"mysql://crew:{SECRET}@depot/runs", folder],
            [TOOLS["history"], "--library", url + "?nonsense=1", "--line", "x", "--from", "0",
             "--to", "1"],
        ]
        for args in cases:
            result = run(*args, check=False)
            self.assertNotEqual(result.returncode, 0, args)
            self.assertNotIn(SECRET, result.stdout + result.stderr)
            self.assertIn("crew:***@", result.stderr)
        # From the environment, and from a config.ini too long to hold it.
        environment = dict(os.environ, SUNDREL_LIBRARY=f"ftp://crew:{SECRET}@depot/runs")
        result = subprocess.run([TOOLS["history"], "--line", "x", "--from", "0", "--to", "1"],
                                capture_output=True, text=True, env=environment)
        self.assertEqual(result.returncode, 2)
        self.assertNotIn(SECRET, result.stderr)
        config = os.path.join(self.path, "config.ini")
        with open(config, "w") as f:
            f.write("[LIBRARY_PARA]\nchLibrary=postgresql://crew:" + SECRET +
                    "@depot.example/corrugation_" + "x" * 240 + "\n")
        result = run(TOOLS["history"], "--config", config, "--line", "x", "--from", "0", "--to",
                     "1", check=False)
        self.assertEqual(result.returncode, 2)
        self.assertIn("254", result.stderr)
        self.assertNotIn(SECRET, result.stderr)

    def test_the_password_leaves_the_command_line(self):
        # A server that never answers: the tool waits for it a few seconds,
        # its command line readable by everyone meanwhile.
        silent = socket.socket()
        silent.bind(("127.0.0.1", 0))
        silent.listen(1)
        port = silent.getsockname()[1]
        folder, _, _ = self.pair("season", "20260110223000")
        tool = subprocess.Popen(
            [TOOLS["report"], "--store", "--library",
             f"postgresql://crew:{SECRET}@127.0.0.1:{port}/runs", folder],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        try:
            time.sleep(1.0)
            with open(f"/proc/{tool.pid}/cmdline", "rb") as f:
                shown = f.read().decode("utf-8", "replace")
            self.assertIn("--library", shown)
            self.assertNotIn(SECRET, shown)
        finally:
            out, err = tool.communicate(timeout=30)
            silent.close()
        self.assertIn("ps", err)
        self.assertNotIn(SECRET, out + err)

    def test_a_pair_that_cannot_be_stored_is_named_and_the_others_are_stored(self):
        library = os.path.join(self.path, "runs.sqlite")
        good, _, _ = self.pair("good", "20260110223000")
        _, left, right = self.pair("far", "20260310223000")
        # The trailers claim the run ended 1e13 m on.
        for path in (left, right):
            data = file_bytes(path)
            header = data[:1710]
            offset = header.find(struct.pack("<d", 1000.0))
            self.assertGreater(offset, 0)
            with open(path, "r+b") as f:
                f.seek(len(data) - 1710 + offset)
                f.write(struct.pack("<d", 1e13))
        result = run(TOOLS["report"], "--store", "--library", library, good, left, check=False)
        self.assertEqual(result.returncode, 1)
        self.assertIn(left + " not stored", result.stderr)
        self.assertIn("±10000 km", result.stderr)
        self.assertIn("1 pairs stored", result.stdout)
        self.assertEqual(len(json.loads(self.history(library, "--json", check=True).stdout)
                             ["runs"]), 1)

    def test_a_new_library_takes_the_mode_of_the_other_new_files(self):
        library = os.path.join(self.path, "runs.sqlite")
        folder, _, _ = self.pair("season", "20260110223000")
        csv = os.path.join(self.path, "csv")
        old = os.umask(0o002)
        try:
            run(TOOLS["report"], "--store", "--library", library, folder)
            run(TOOLS["report"], "--csv", csv, os.path.join(folder, "20260110223000_left.raw"))
        finally:
            os.umask(old)
        self.assertEqual(os.stat(library).st_mode & 0o777,
                         os.stat(os.path.join(csv, "sections.csv")).st_mode & 0o777)


if __name__ == "__main__":
    main("report", "synth", "history")
