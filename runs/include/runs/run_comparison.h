#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "assessment/profile_alignment.h"
#include "runs/stored_run.h"

namespace sundrel::runs {

// A value of the run before and after, where each is known.
struct ValueChange {
    std::optional<double> before;
    std::optional<double> after;
    std::optional<double> change() const {
        return before && after ? std::optional(*after - *before) : std::nullopt;
    }
};

// One section of the later run and what the earlier run measured on the
// same track.
struct SectionComparison {
    std::string range;  // of the later run
    double startM = 0;
    double endM = 0;
    std::optional<double> offsetM;  // where the earlier run had it; none: not covered
    assessment::Placement placement = assessment::Placement::None;  // how its piece was placed
    std::string beforeRange;  // the earlier run's section matched
    // The largest window peak-to-peak of each band (it measures a section
    // whether or not anything exceeds), and the share beyond the limit.
    std::array<ValueChange, 4> peakToPeakMm;
    std::array<ValueChange, 4> windowSharePercent;
};

struct RailComparison {
    recording::RailSide side = recording::RailSide::None;
    // Both profiles, to draw them over each other: the earlier one is read
    // at a later position plus the offset of its piece.
    StoredRail before;
    StoredRail after;
    std::vector<assessment::PieceAlignment> pieces;
    std::vector<SectionComparison> sections;
    double grindBeforeM = 0;
    double grindAfterM = 0;
    std::array<std::optional<double>, assessment::kRoughnessBandCount> levelBeforeDb{};
    std::array<std::optional<double>, assessment::kRoughnessBandCount> levelAfterDb{};
};

// Two runs of one stretch, the later one's sections first.
struct RunComparison {
    std::string beforeStartTime;
    std::string afterStartTime;
    std::vector<RailComparison> rails;  // rails both runs measured, left before right
    // Said when a rail's profiles were made by different inversions (UTF-8):
    // part of a change near 47, 79 and 118 mm and beyond 2 m may be theirs.
    std::string inversionNote;
    // The later run's line chainage: what its positions read as.
    chainage::ChainageTable chainage;
};

// "四传感器", "三传感器（噪声自适应）", "三传感器" for a stored rail's inversion
// (runs stored before it was kept: the chord of three).
std::string inversionWord(const std::string& inversion);

// Compares `after` with `before`, rail by rail: the profiles aligned piece by
// piece (by correlation, else by the neighbouring pieces or the km-posts),
// each section of `after` matched with the section of `before` that overlaps
// its aligned range most: every section both runs cover has both values.
RunComparison compareRuns(const StoredRun& before, const StoredRun& after);

// The profile of a stored rail on its axis.
assessment::EvenProfile profileOf(const StoredRail& rail);

}  // namespace sundrel::runs
