#pragma once

#include <optional>
#include <string>

#include "report/assessment_tables.h"
#include "runs/acceptance_sheet.h"

namespace sundrel::report {

// The sheet's header lines: line, direction, km range, the dates of both
// runs, the grinding unit, crew and inspector, and what judged it.
TextTable sheetHeaderTable(const runs::AcceptanceSheet& sheet);
// Per rail, stretch and band: before, after, share after, verdict; then
// per rail the length ground.
VerdictTable sheetTable(const runs::AcceptanceSheet& sheet);
// The sheet as one JSON document.
std::string sheetJson(const runs::AcceptanceSheet& sheet);
// The sheet as a workbook of one sheet (验收单): the header, the table with
// its failing verdicts filled, the lengths, the verdict and the lines to
// sign. None when it cannot be packed.
std::optional<std::string> sheetWorkbook(const runs::AcceptanceSheet& sheet);
// The sheet as printed A4 pages with signature lines; false, said in
// `error` (UTF-8), when it cannot be written. Needs a QGuiApplication.
bool writeSheetPdf(const runs::AcceptanceSheet& sheet, const std::string& path, std::string& error);

}  // namespace sundrel::report
