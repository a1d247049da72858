/*
 * Pairs each rail of a later run with the same side's rail in an earlier run, aligns their
 * profiles into pieces, and matches every later section to the earlier section it overlaps most
 * once shifted by its piece's offset, copying both runs' per-band peak-to-peak and window share.
 * Rails found only in the later run are left out, and one note is added when the two runs'
 * profiles were inverted differently.
 */
#include "runs/run_comparison.h"

#include <algorithm>
#include <cmath>

namespace sundrel::runs {
namespace {

// Length shared by two intervals whose ends may come in either order, 0 when they do not meet:
// (10, 20) and (25, 15) give low 15 and high 20, so 5.
double overlap(double a0, double a1, double b0, double b1) {
    const double low = std::max(std::min(a0, a1), std::min(b0, b1));
    const double high = std::min(std::max(a0, a1), std::max(b0, b1));
    return std::max(0.0, high - low);
}

}  // namespace

assessment::EvenProfile profileOf(const StoredRail& rail) {
    return {rail.firstM, rail.stepM, rail.profileMm};
}

RunComparison compareRuns(const StoredRun& before, const StoredRun& after) {
    RunComparison comparison;
    comparison.beforeStartTime = before.startTime;
    comparison.afterStartTime = after.startTime;
    comparison.chainage = after.chainage;
    for (const StoredRail& later : after.rails) {
        const StoredRail* earlier = before.rail(later.side);
        if (earlier == nullptr) {
            continue;
        }
        RailComparison rail;
        rail.side = later.side;
        rail.before = *earlier;
        rail.after = later;
        // The later profile goes first; the offsetM of each piece is added to later positions
        // below to place them on the earlier run.
        rail.pieces = assessment::alignProfiles(profileOf(later), profileOf(*earlier));
        rail.grindBeforeM = earlier->grindLengthM;
        rail.grindAfterM = later.grindLengthM;
        rail.levelBeforeDb = earlier->runLevelDb;
        rail.levelAfterDb = later.runLevelDb;
        for (const StoredSection& section : later.sections) {
            SectionComparison compared;
            compared.range = section.range;
            compared.startM = section.startM;
            compared.endM = section.endM;
            for (std::size_t band = 0; band < 4; ++band) {
                compared.peakToPeakMm[band].after = section.bands[band].windowLargestMm;
                compared.windowSharePercent[band].after = section.bands[band].windowSharePercent;
            }
            const assessment::PieceAlignment* piece =
                assessment::alignmentAt(rail.pieces, (section.startM + section.endM) / 2);
            const StoredSection* match = nullptr;
            if (piece != nullptr) {
                compared.offsetM = piece->offsetM;
                compared.placement = piece->placement;
                double most = 0;
                for (const StoredSection& candidate : earlier->sections) {
                    const double shared =
                        overlap(section.startM + piece->offsetM, section.endM + piece->offsetM,
                                candidate.startM, candidate.endM);
                    // Only a strictly larger overlap replaces the match, so a section meeting no
                    // earlier one gets none and a tie keeps the earlier-listed section.
                    if (shared > most) {
                        most = shared;
                        match = &candidate;
                    }
                }
            }
            if (match != nullptr) {
                compared.beforeRange = match->range;
                for (std::size_t band = 0; band < 4; ++band) {
                    compared.peakToPeakMm[band].before = match->bands[band].windowLargestMm;
                    compared.windowSharePercent[band].before =
                        match->bands[band].windowSharePercent;
                }
            }
            rail.sections.push_back(std::move(compared));
        }
        // Words rather than raw names are compared, so any name other than the two known ones
        // counts as three-sensor.
        const std::string was = inversionWord(earlier->inversion);
        const std::string is = inversionWord(later.inversion);
        // Only the first rail whose inversions differ writes the note.
        if (was != is && comparison.inversionNote.empty()) {
            comparison.inversionNote = "前后两次的廓形反演不同（之前" + was + "，之后" + is +
                                       "）：47、79、118 mm 附近和 2 m 以上的变化可能来自反演";
        }
        comparison.rails.push_back(std::move(rail));
    }
    return comparison;
}

// Any unknown or empty name falls back to the three-sensor word.
std::string inversionWord(const std::string& inversion) {
    if (inversion == "four-sensor") {
        return "四传感器";
    }
    if (inversion == "three-sensor-noise") {
        return "三传感器（噪声自适应）";
    }
    return "三传感器";
}

}  // namespace sundrel::runs
