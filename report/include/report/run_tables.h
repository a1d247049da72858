#pragma once

#include <string>

#include "report/assessment_tables.h"
#include "report/report_content.h"
#include "runs/run_comparison.h"
#include "runs/section_history.h"

namespace sundrel::report {

// A comparison per rail, section and band: rail, section (later run),
// section of the earlier run, offset m, how its piece was placed (相关对齐,
// 邻段推算, 按公里标, 未覆盖), largest window peak-to-peak before,
// after and change mm, window share before, after and change % ("" where
// unknown).
TextTable comparisonTable(const runs::RunComparison& comparison);

// Per rail and piece of the alignment: rail, from and to (km+m), offset m
// ("" where the other run does not cover it), correlation, how it was placed.
TextTable alignmentTable(const runs::RunComparison& comparison);

// The comparison as one JSON object: both start times, per rail the length
// to grind before and after, the pieces, the sections with their bands, and
// both spectra.
std::string comparisonJson(const runs::RunComparison& comparison);

// The comparison as the workbook's fourth sheet (前后对比): the two start
// times in row 2, then the comparison and the alignment tables from row 3.
void addComparisonSheet(ReportContent& report, const runs::RunComparison& comparison);

// A history per stretch, run and rail: stretch (km+m-->km+m), start time,
// rail, largest window peak-to-peak mm, window share % ("" where not judged).
TextTable historyTable(const runs::SectionHistory& history);

// The history as one JSON document: line, band, runs, stretches with values.
std::string historyJson(const runs::SectionHistory& history);

}  // namespace sundrel::report
