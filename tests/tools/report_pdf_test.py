#!/usr/bin/env python3
"""sundrel-report --pdf: the printed report of a recording pair, read back
with poppler's pdfinfo, pdftotext and pdftoppm."""
import json
import os
import re
import tempfile
import unittest

from tool_test_support import TOOLS, main, run


def page_texts(pdf):
    """Each page's text, as a reader who selects or searches it gets it."""
    text = run("pdftotext", "-layout", pdf, "-").stdout
    return text.split("\f")[:-1]


def rendered(pdf, page, dpi=40):
    """The page as (width, height, RGB bytes), from pdftoppm's PPM."""
    data = run("pdftoppm", "-r", str(dpi), "-f", str(page), "-l", str(page), pdf,
               binary=True).stdout
    header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", data)
    width, height = int(header.group(1)), int(header.group(2))
    return width, height, data[header.end():]


def coloured_share(image):
    """The share of the pixels that are clearly coloured (not white, grey or
    black): bars, curves, failing cells."""
    width, height, pixels = image
    coloured = 0
    for i in range(0, len(pixels), 3):
        r, g, b = pixels[i], pixels[i + 1], pixels[i + 2]
        coloured += max(r, g, b) - min(r, g, b) > 80
    return coloured / (width * height)


class PrintedReport(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        # 2 km: 20 sections, more than one landscape page of the detailed
        # table; 65 mm corrugation fails the left rail's 30-100 mm band.
        cls.left, cls.right = run(
            TOOLS["synth"], "--length", "2000", "--start", "35200", "--left", "65:0.06",
            "--right", "450:0.07", "--line", "京沪线下行", "--department", "北京工务段",
            "--staff", "张工", "--time", "20261210223000",
            cls.folder.name).stdout.split()
        cls.pdf = os.path.join(cls.folder.name, "printed", "report.pdf")
        cls.printed = run(TOOLS["report"], "--limits", "0.1,0.1,0.1,0.1", "--pdf", cls.pdf,
                          cls.left, cwd=cls.folder.name).stdout
        cls.pages = page_texts(cls.pdf)
        cls.document = json.loads(run(TOOLS["report"], "--limits", "0.1,0.1,0.1,0.1", "--json",
                                      cls.left, cwd=cls.folder.name).stdout)

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def page_of(self, text):
        return next(i for i, page in enumerate(self.pages) if text in page)

    def test_only_the_pdf_is_written_and_named(self):
        self.assertEqual(self.printed.strip(), self.pdf)
        self.assertFalse(os.path.exists(os.path.join(self.folder.name, "Report")))
        leftovers = [n for n in os.listdir(os.path.dirname(self.pdf)) if n != "report.pdf"]
        self.assertEqual(leftovers, [], "no temporary file stays beside the report")

    def test_pages_come_in_order_and_are_numbered_in_the_footers(self):
        info = run("pdfinfo", self.pdf).stdout
        count = int(re.search(r"Pages:\s+(\d+)", info).group(1))
        self.assertEqual(len(self.pages), count)
        # Run, evaluation, acceptance and the stretches (the left rail's
        # alone: the right rail's 0.14 mm waves pass 0.15 mm by their mean
        # valley depth); the spectrum; a page of waveforms per rail; two
        # landscape pages of the detailed table.
        self.assertEqual(count, 6)
        for number, page in enumerate(self.pages, start=1):
            footer = re.search(r"第\s*(\d+)\s*页\s*/\s*共\s*(\d+)\s*页", page)
            self.assertIsNotNone(footer, f"page {number} has no page number")
            self.assertEqual((int(footer.group(1)), int(footer.group(2))), (number, count))
            self.assertIn("京沪线下行 2026-12-10 22:30:00", page)
        order = [self.page_of(t) for t in ("钢轨波磨检测报告", "阈值评估", "验收评估", "打磨区段",
                                           "钢轨粗糙度谱", "左轨波形", "右轨波形", "详细报表")]
        self.assertEqual(order, sorted(order))
        self.assertEqual(self.page_of("右轨波形"), self.page_of("左轨波形") + 1)

    def test_the_run_is_described_on_the_first_page(self):
        first = self.pages[0]
        for text in ("京沪线下行", "北京工务段", "张工", "前进", "里程范围", "K35+200.00-->K37+200.00",
                     "2026-12-10 22:30:00", os.path.basename(self.left),
                     os.path.basename(self.right), "允许超限比例"):
            self.assertIn(text, first)

    def test_each_judgement_is_named_and_the_rail_pages_draw_the_acceptance_limits(self):
        text = "\n".join(self.pages)
        # The recording's own judgement by the ribbon's thresholds (0.1 mm
        # here) is named apart from the acceptance by its windows.
        evaluation = self.pages[self.page_of("阈值评估")]
        self.assertRegex(evaluation, r"阈值评估（区段判定，非验收）")
        self.assertIn("区段判定阈值", self.pages[0])
        # The acceptance says what it judged by: the shipped table's mean
        # valley depth, and the band that table names but 20 mm cannot see.
        self.assertRegex(text, r"验收评估（窗口谷深平均值对验收限值，允许超限比例 5.0%；出厂验收表）")
        self.assertIn("10-30mm波段：采样间隔20mm无法分辨，不予评判", text)
        self.assertEqual(self.document["acceptance_settings"]["statistic"], "mean-valley-depth")
        self.assertEqual(self.document["acceptance_settings"]["judged_by"], "谷深平均值（出厂验收表）")
        for rail in ("左轨波形", "右轨波形"):
            page = self.pages[self.page_of(rail)]
            # The default acceptance limits, not the ribbon's 0.100 mm.
            for limit, half in (("0.020", "0.010"), ("0.030", "0.015"), ("0.150", "0.075")):
                self.assertIn(f"验收限值 {limit}mm（±{half}mm）", page)
            self.assertIn("验收限值：未评判", page, "1000-3000 mm has no limit")
            self.assertNotIn("限值 0.100mm", page)
            self.assertIn("公里标", page)
        # One word for a band without a limit, everywhere in the report.
        self.assertIn("未评判", self.pages[0])
        self.assertNotIn("不评判", text)

    def test_km_posts_of_the_stretches_and_axes_are_to_the_centimetre(self):
        stretches = self.pages[self.page_of("打磨区段")]
        posts = re.findall(r"K\d+\+\d{3}\.\d{2}", stretches)
        self.assertGreaterEqual(len(posts), 2, "the stretches' start and end")
        self.assertFalse(re.search(r"(?<![\d.K+-])3[5-7]\+\d{1,3}(?![\d.>-])", stretches),
                         "no whole-metre km-post outside the sections' own texts")
        rail = self.pages[self.page_of("左轨波形")]
        self.assertRegex(rail, r"K3[5-7]\+\d{3}\.\d{2}", "the axes' ticks")

    def test_every_section_is_in_the_detailed_table_under_its_header(self):
        detail = self.page_of("详细报表")
        table = self.pages[detail:]
        self.assertGreater(len(table), 1, "the fixture's table runs over pages")
        for page in table:
            self.assertIn("超限比", page, "the header repeats on every page")
            self.assertIn("波磨集中区段", page)
        text = "\n".join(table)
        ranges = [s["range"] for s in self.document["files"][0]["sections"]]
        self.assertEqual(len(ranges), 20)
        for section in ranges:
            self.assertIn(section, text)

    def test_the_charts_are_drawn(self):
        evaluation = coloured_share(rendered(self.pdf, 1))
        self.assertGreater(evaluation, 0.01, "the evaluation bars are on the first page")
        waveforms = coloured_share(rendered(self.pdf, self.page_of("左轨波形") + 1))
        self.assertGreater(waveforms, 0.05, "the left rail's curves fill its page")

    def test_an_unwritable_place_fails_without_a_file(self):
        blocked = os.path.join(self.folder.name, "blocked")
        with open(blocked, "w", encoding="ascii") as f:
            f.write("a file, not a folder")
        result = run(TOOLS["report"], "--pdf", os.path.join(blocked, "r.pdf"), self.left,
                     cwd=self.folder.name, check=False)
        self.assertEqual(result.returncode, 1)
        self.assertIn("无法写入", result.stderr)


if __name__ == "__main__":
    main("report", "synth")
