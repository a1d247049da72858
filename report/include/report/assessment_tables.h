#pragma once

#include <string>
#include <vector>

#include "analysis/pair_analysis.h"
#include "assessment/rail_assessment.h"

namespace sundrel::runs {
struct RunComparison;
}

namespace sundrel::report {

// The assessment as rows of texts (UTF-8), one table each, as the views, the
// workbook sheets and sundrel-report's CSV files show them. Every table's
// first row is its header.
using TextTable = std::vector<std::vector<std::string>>;

// "左轨" or "右轨".
const char* railName(recording::RailSide side);
// "合格", "不合格", or "未评判" for a band without a limit.
const char* verdictText(const assessment::BandAcceptance& acceptance);

// A table whose rows end in a verdict: the texts and, per row, whether its
// verdict fails. The views, the workbook and the printed report mark the
// failing verdicts' cells.
struct VerdictTable {
    TextTable text;                 // the first row its header
    std::vector<bool> failingRows;  // one per row of `text`; the header's false
    // Whether the cell holds a failing verdict: the last cell of a failing row.
    bool failing(std::size_t row, std::size_t column) const;
};

// Per rail and band, for the whole run (section < 0) or one section: rail,
// band, window mm, limit mm, exceeding share %, largest window
// peak-to-peak mm, verdict.
// What the settings judge each window by, as the tables name it:
// "窗口峰峰值" (the range), "窗口谷深平均值", "窗口均方根" (UTF-8).
std::string windowValueName(const assessment::AcceptanceSettings& settings);

VerdictTable acceptanceTable(const assessment::PairAssessment& assessment, int section = -1);

// Per rail: the run ("全程") and then each section, per band: rail, section
// range, band, window mm, limit mm, share %, largest window peak-to-peak mm,
// verdict.
VerdictTable sectionAcceptanceTable(const assessment::PairAssessment& assessment);

// The engine's section records (the detailed table's judgement), per rail
// and section: rail, section range, then per band the exceed ratio %, the
// peak-to-peak mm of the longest exceeding run and where it lies.
TextTable sectionsTable(const analysis::PairResult& pair);

// Roughness levels of the run ("全程") and every section, per rail: rail,
// section range, band (nominal mm), level, ISO 3095 limit, note.
TextTable spectrumSectionsTable(const assessment::PairAssessment& assessment);

// Where to grind, both rails, the most severe first: rail, band, start
// km+m, end km+m, start m, end m, length m, largest peak-to-peak mm,
// limit mm, severity.
TextTable stretchTable(const assessment::PairAssessment& assessment);

// The stretches of both rails in the order of stretchTable's rows.
struct StretchRow {
    recording::RailSide side = recording::RailSide::None;
    assessment::GrindStretch stretch;
};
std::vector<StretchRow> stretchRows(const assessment::PairAssessment& assessment);

// Roughness levels, dB re 1 µm, per rail and band, for the run (section < 0)
// or one section: rail, band (nominal mm), level ("" where not reported),
// ISO 3095 limit ("" where none), "弦测盲区" where the chord cannot see it.
TextTable spectrumTable(const assessment::PairAssessment& assessment, int section = -1);

// The whole assessment as one JSON document: settings, per rail the run's
// and each section's acceptance, the stretches, the spectrum's levels; with
// `pair`, also each rail's file, exceed ratios and section records; with
// `comparison`, last, the comparison with another run (as comparisonJson).
std::string assessmentJson(const assessment::PairAssessment& assessment,
                           const analysis::PairResult* pair = nullptr,
                           const runs::RunComparison* comparison = nullptr);

// A table as CSV: fields quoted where they hold a comma, a quote or a line
// break; lines end in "\n".
std::string csvText(const TextTable& table);

}  // namespace sundrel::report
