#pragma once

#include <string>
#include <vector>

#include "analysis/analysis_rules.h"
#include "analysis/pair_analysis.h"
#include "assessment/rail_assessment.h"
#include "kestova/kestova.h"
#include "report/detail_table.h"

namespace sundrel::report {

struct CellWrite {
    int row;           // from 0
    int column;        // from 0
    std::string text;  // UTF-8
};

struct CellPosition {
    int row;     // from 0
    int column;  // from 0
    bool operator==(const CellPosition&) const = default;
};

// What the spreadsheet report writes into the first sheet of its template,
// in the order it is written: the run's information in row 2, the band
// thresholds in row 3, and from row 5 on the detailed table, its section
// texts in merged cell pairs of column A; the cells of failing bands
// (DetailTable::failing) take kFailingSectionColour as their fill.
// Cells of a further sheet of the template (by its index), written the same
// way; a template without that sheet gets none of them.
struct SheetContent {
    std::size_t sheet = 0;
    std::vector<CellWrite> writes;
    std::vector<CellPosition> failing;
};

struct ReportContent {
    std::vector<CellWrite> writes;
    std::vector<CellRange> merges;
    std::vector<CellPosition> failing;
    std::vector<SheetContent> moreSheets;
};

// The sheets of the acceptance (sheet 1: the settings in row 2, then the
// run's acceptance, each section's, and where to grind) and the roughness
// spectrum (sheet 2: the run's levels with the ISO 3095 limit, then each
// section's), from row 3 on, each table with its header row.
void addAssessmentSheets(ReportContent& report, const assessment::PairAssessment& assessment);

ReportContent buildReportContent(const AnalysisInfoBlock& info,
                                 const analysis::Thresholds& thresholds, const DetailTable& table);

// The report's file name: the run's start time text and `extension` (".xlsx"
// for the workbook, ".pdf" for the printed report), or "default" and it when
// the time is empty. Characters that could leave the report
// folder ('/', a leading '.') become '_', and the name is cut to 243 bytes.
std::string reportFileName(const AnalysisInfoBlock& info, const std::string& extension = ".xlsx");

}  // namespace sundrel::report
