#!/usr/bin/env python3
"""Every command-line tool answers --help and bad usage alike: the usage on
standard output and status 0, or "TOOL: what is wrong" and the usage on
standard error and status 2, before any work."""
import tempfile
import unittest

from tool_test_support import TOOLS, main, run

NAMES = {"kestova": "kestova", "report": "sundrel-report", "history": "sundrel-history",
         "plan": "sundrel-plan",
         "record": "sundrel-record", "synth": "sundrel-synth", "boxsim": "sundrel-boxsim"}

# Arguments each tool refuses, and what it says of them.
REFUSED = [
    ("kestova", [], "no command given"),
    ("kestova", ["frobnicate"], "unknown command 'frobnicate'"),
    ("kestova", ["analyse", "--bogus", "a.raw"], "unknown option '--bogus'"),
    ("kestova", ["analyse", "--help"], "unknown option '--help'"),
    ("kestova", ["analyse"], "no file given"),
    ("kestova", ["analyse", "--arrays", "a.raw"], "--arrays goes with --json"),
    ("report", [], "no recording given"),
    ("report", ["--bogus", "a.raw"], "unknown option '--bogus'"),
    ("report", ["a.raw", "b.raw"], "one recording at a time"),
    ("report", ["--jobs", "2", "a.raw"], "--jobs goes with --store"),
    ("report", ["--limits", "1,2", "a.raw"], "--limits takes four numbers separated by commas"),
    ("history", [], "--line, --from and --to are needed"),
    ("history", ["--bogus"], "unknown argument '--bogus'"),
    ("history", ["--band", "5"], "--band takes 1, 2, 3 or 4"),
    ("history", ["--line", "A", "--from", "0", "--to", "1e12"],
     "--from and --to take km-post positions within 10000 km of zero"),
    ("plan", ["--bogus"], "unknown argument '--bogus'"),
    ("plan", ["--today", "12/05/2026"], "--today takes YYYY-MM-DD, not '12/05/2026'"),
    ("record", ["--bogus"], "unknown option --bogus"),
    ("record", ["--seconds"], "--seconds needs a value"),
    ("record", ["--position", "x"], "--position takes a number, not 'x'"),
    ("synth", [], "no folder given"),
    ("synth", ["a", "b"], "only one folder"),
    ("synth", ["--length", "0", "a"], "--length and --step must be positive"),
    ("synth", ["--bogus", "a"], "unknown option '--bogus'"),
    ("boxsim", ["--bogus"], "unknown option '--bogus'"),
    ("boxsim", ["--seconds", "-1"], "--seconds must not be negative"),
    ("boxsim", ["--burst-at", "1:2,3:4"], "--burst-at takes one A:B pair"),
]


class ToolUsage(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.folder.cleanup()

    def usage(self, tool, *args):
        return run(TOOLS[tool], *args, cwd=self.folder.name, check=False)

    def test_help_prints_the_usage_and_exits_0(self):
        for tool, name in NAMES.items():
            first = "analyse" if tool == "kestova" else "--bogus"
            for args in (["--help"], ["-h"], ["--help", first]):
                result = self.usage(tool, *args)
                self.assertEqual((result.returncode, result.stderr), (0, ""), (tool, args))
                self.assertTrue(result.stdout.startswith("usage: " + name), (tool, args))

    def test_bad_usage_names_the_tool_and_the_fault_then_the_usage(self):
        texts = {tool: self.usage(tool, "--help").stdout for tool in NAMES}
        for tool, args, message in REFUSED:
            result = self.usage(tool, *args)
            self.assertEqual(result.returncode, 2, (tool, args, result.stderr))
            self.assertEqual(result.stderr, f"{NAMES[tool]}: {message}\n" + texts[tool],
                             (tool, args))
            self.assertEqual(result.stdout, "", (tool, args))


if __name__ == "__main__":
    main(*NAMES)
