"""What the command-line tests share: the tools' paths, given on the command
line, and running a program as a user would."""
import argparse
import subprocess
import sys
import unittest
import xml.etree.ElementTree as ET
import zipfile

TOOLS = {}


def run(*args, cwd=None, check=True, binary=False):
    """Runs a program and returns its completed process (text output unless
    binary); with check, a non-zero exit fails the test."""
    if binary:
        result = subprocess.run(list(args), capture_output=True, cwd=cwd)
    else:
        result = subprocess.run(list(args), capture_output=True, text=True, encoding="utf-8",
                                cwd=cwd)
    if check and result.returncode != 0:
        raise AssertionError(f"{args} exited {result.returncode}: {result.stderr}")
    return result


def main(*tools):
    """Reads --TOOL PATH for each of the tools, then runs the calling script's
    tests with the remaining arguments."""
    parser = argparse.ArgumentParser()
    for tool in tools:
        parser.add_argument("--" + tool, required=True)
    options, rest = parser.parse_known_args()
    TOOLS.update({tool: getattr(options, tool) for tool in tools})
    unittest.main(module="__main__", argv=[sys.argv[0]] + rest)


NS = {"m": "http://schemas.openxmlformats.org/spreadsheetml/2006/main"}


def workbook_sheets(path):
    """Each sheet's cells by address: (text, "number" or "text")."""
    with zipfile.ZipFile(path) as book:
        names = [s.get("name") for s in
                 ET.fromstring(book.read("xl/workbook.xml")).iterfind(".//m:sheet", NS)]
        sheets = {}
        for i, name in enumerate(names, 1):
            cells = {}
            root = ET.fromstring(book.read(f"xl/worksheets/sheet{i}.xml"))
            for c in root.iterfind(".//m:c", NS):
                if c.get("t") == "inlineStr":
                    cells[c.get("r")] = ("".join(t.text or "" for t in c.iterfind(".//m:t", NS)),
                                         "text")
                else:
                    cells[c.get("r")] = (c.find("m:v", NS).text, "number")
            sheets[name] = cells
        return sheets
