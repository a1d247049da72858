/*
 * Builds a before/after acceptance sheet for a km range. The first overload compares two stored
 * runs with compareRuns and takes the line, direction and acceptance settings from the later run.
 * The second walks each rail's compared sections, keeps those whose middle lies in the range, and
 * makes one row per band with its before and after peak-to-peak. A row is judged only when its
 * band has a positive limit and an after window share. The sheet passes only while every row
 * passes, and each rail's ground inside the range is summed.
 */
#include "runs/acceptance_sheet.h"

#include <algorithm>

namespace sundrel::runs {

AcceptanceSheet acceptanceSheet(const StoredRun& before, const StoredRun& after, double fromM,
                                double toM, const SheetPeople& people) {
    return acceptanceSheet(compareRuns(before, after),
                           {after.line, after.forward, after.acceptance, fromM, toM, people});
}

AcceptanceSheet acceptanceSheet(const RunComparison& comparison, const SheetJob& job) {
    AcceptanceSheet sheet;
    sheet.line = job.line;
    sheet.forward = job.forward;
    // The range is put in order, so a reversed fromM/toM gives the same sheet.
    sheet.fromM = std::min(job.fromM, job.toM);
    sheet.toM = std::max(job.fromM, job.toM);
    sheet.beforeTime = comparison.beforeStartTime;
    sheet.afterTime = comparison.afterStartTime;
    sheet.people = job.people;
    sheet.settings = job.settings;
    sheet.chainage = comparison.chainage;
    sheet.inversionNote = comparison.inversionNote;
    for (const RailComparison& rail : comparison.rails) {
        double ground = 0;
        for (const SectionComparison& section : rail.sections) {
            const double low = std::min(section.startM, section.endM);
            const double high = std::max(section.startM, section.endM);
            const double middle = (low + high) / 2;
            // A section counts by its middle. With range 60..200, a section 0..100 (middle 50) is
            // left out, while 150..250 (middle 200) is kept even though it reaches past the range.
            if (middle < sheet.fromM || middle > sheet.toM) {
                continue;
            }
            // Only the part inside the range counts as ground: section 150..250 in range 60..200
            // adds 200 - 150 = 50 m.
            ground += std::min(high, sheet.toM) - std::max(low, sheet.fromM);
            for (std::size_t band = 0; band < 4; ++band) {
                SheetRow row;
                row.side = rail.side;
                row.band = band;
                row.range = section.range;
                row.fromM = section.startM;
                row.toM = section.endM;
                row.beforeMm = section.peakToPeakMm[band].before;
                row.afterMm = section.peakToPeakMm[band].after;
                row.afterSharePercent = section.windowSharePercent[band].after;
                // A band without a limit, or without an after share, is not judged, and a row that
                // is not judged passes.
                row.judged = sheet.settings.limitMm[band] > 0 && row.afterSharePercent.has_value();
                row.passes =
                    !row.judged || *row.afterSharePercent <= sheet.settings.allowedSharePercent;
                // Once any row fails, the sheet stays failed.
                sheet.passes = sheet.passes && row.passes;
                sheet.rows.push_back(std::move(row));
            }
        }
        sheet.groundM.emplace_back(rail.side, ground);
    }
    return sheet;
}

}  // namespace sundrel::runs
