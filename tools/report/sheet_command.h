#pragma once

#include <string>

#include "runs/acceptance_sheet.h"

namespace sundrel::report_tool {

// What --acceptance-sheet asks: the job's km range, who ground and who
// accepts, and where the sheet goes (CSV into a folder, JSON on stdout, a
// PDF, a workbook; the table on stdout without any).
struct SheetRequest {
    std::string before;
    std::string after;
    double fromM = 0;
    double toM = 0;
    runs::SheetPeople people;
    std::string csvFolder;
    bool json = false;
    std::string pdf;
    std::string workbook;  // -o: the sheet as a workbook
};

// Writes the sheet of the two runs (the earlier the before) as the request
// asks; the exit status, what went wrong said on stderr.
int writeAcceptanceSheet(const SheetRequest& request, const runs::StoredRun& first,
                         const runs::StoredRun& second, int argc, char** argv);

}  // namespace sundrel::report_tool
