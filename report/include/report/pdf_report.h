#pragma once

#include <QString>
#include <string>

#include "analysis/pair_analysis.h"
#include "assessment/rail_assessment.h"

namespace sundrel::report {

// The printed report of an analysed pair, A4 pages of a PDF, in this order:
// the run (line, department, staff, direction, km range, time, files, limits,
// acceptance settings); each band's exceed ratios as the evaluation view's
// bars; the acceptance table and where to grind; the roughness spectrum with
// the ISO 3095 limit; per rail the profile and the four bands over the whole
// run, as the views draw them, against the km-post; the detailed table with
// its failing cells marked, its header on every page. Each page's footer
// names the run and numbers the page. Charts are vectors and the text is
// text, in an embedded CJK font. Needs a QGuiApplication (fonts); no
// window is made.
//
// Written whole or not at all: the file appears only once complete and on
// the disk. On failure returns false with a short reason in `error`, in
// Chinese for the status bar.
bool writePdfReport(const analysis::PairResult& pair, const assessment::PairAssessment& assessment,
                    const std::string& path, std::string& error);

// "京沪线下行 2026-12-10 22:30:00": the line and the start time, as the
// footer names the run.
QString runName(const AnalysisInfoBlock& info);

}  // namespace sundrel::report
