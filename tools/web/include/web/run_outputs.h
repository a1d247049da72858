#pragma once

#include <cstdint>
#include <string>

#include "runs/run_library.h"

namespace sundrel::web {

// The printed report (PDF) or the workbook (.xlsx) of a stored run, made
// as sundrel-report makes them: the run's recordings analysed again with
// the limits, acceptance and inversion the run was judged with, placed by
// the library's corrections and chainage, then report::writePdfReport or
// the workbook's writer from the template. The library keeps judgements,
// not recordings: a run whose recordings are no longer where it was
// analysed, or have changed since, gets no report.
enum class RunOutput { Pdf, Workbook };

struct RunOutputResult {
    bool made = false;
    std::string bytes;    // the file, when made
    std::string refusal;  // otherwise, for the reader (Chinese, no paths)
    std::string detail;   // otherwise, for the log
    bool noSuchRun = false;
};

// Needs a QGuiApplication (fonts); may take seconds for a long run.
RunOutputResult makeRunOutput(runs::RunLibrary& library, std::int64_t id, RunOutput output);

}  // namespace sundrel::web
