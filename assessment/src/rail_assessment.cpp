/*
 * Builds the acceptance and spectrum assessment of each rail. bandsOf runs assessBand over all
 * four bands on shared sections. It gathers every band's stretches into one list, measures their
 * combined length, then sorts them by severity. assessRail adds the roughness spectrum and its
 * blind bands. assessRails passes one RoughnessAnalyser through all rails in order.
 */
#include "assessment/rail_assessment.h"

#include <algorithm>
#include <utility>

#include "recording/record_sections.h"

namespace sundrel::assessment {
namespace {

// Length of track covered by the stretches, overlaps counted once.
double coveredLength(const std::vector<GrindStretch>& stretches) {
    // The union of the spans: [0,2], [1,3] and [5,6] give 3 + 1 = 4 m. Spans that only touch are
    // merged.
    std::vector<std::pair<double, double>> spans;
    for (const GrindStretch& s : stretches) {
        spans.emplace_back(std::min(s.startM, s.endM), std::max(s.startM, s.endM));
    }
    std::sort(spans.begin(), spans.end());
    double total = 0;
    double from = 0;
    double to = 0;
    bool open = false;
    for (const auto& [start, end] : spans) {
        if (open && start <= to) {
            to = std::max(to, end);
            continue;
        }
        if (open) {
            total += to - from;
        }
        from = start;
        to = end;
        open = true;
    }
    return open ? total + (to - from) : total;
}

}  // namespace

// Returns the first rail on that side, or nullptr if there is none.
const RailAssessment* PairAssessment::rail(recording::RailSide side) const {
    for (const RailAssessment& r : rails) {
        if (r.side == side) {
            return &r;
        }
    }
    return nullptr;
}

// A band counts as blind if any rail marks it. An index beyond a rail's blind list counts as not
// blind for that rail.
bool PairAssessment::spectrumBandBlind(std::size_t b) const {
    for (const RailAssessment& r : rails) {
        if (b < r.spectrum.blind.size() && r.spectrum.blind[b]) {
            return true;
        }
    }
    return false;
}

namespace {

// The rail's sections: as it was placed, or as its recording cuts them.
std::vector<recording::SampleSpan> sectionsOf(const RailSignals& rail) {
    // Sections come from the rail if it has them, and otherwise are derived from its distances, so
    // bands and spectrum use the same sections.
    return rail.sections.empty() ? recording::recordSections(rail.distances) : rail.sections;
}

// assessBands over the rail's sections.
RailAssessment bandsOf(const RailSignals& rail, const AcceptanceSettings& settings,
                       std::span<const recording::SampleSpan> sections) {
    RailAssessment assessment;
    assessment.side = rail.side;
    assessment.sectionRanges = rail.sectionRanges;
    for (std::size_t band = 0; band < 4; ++band) {
        assessment.bands[band] =
            assessBand(rail.bandsMm[band], rail.distances, sections, band, settings);
        const auto& stretches = assessment.bands[band].stretches;
        assessment.stretches.insert(assessment.stretches.end(), stretches.begin(), stretches.end());
    }
    // Measured before sorting; coveredLength sorts its own copy of the spans, so the order does
    // not matter.
    assessment.grindLengthM = coveredLength(assessment.stretches);
    sortBySeverity(assessment.stretches);
    return assessment;
}

}  // namespace

RailAssessment assessBands(const RailSignals& rail, const AcceptanceSettings& settings) {
    return bandsOf(rail, settings, sectionsOf(rail));
}

RailAssessment assessRail(const RailSignals& rail, const AcceptanceSettings& settings,
                          RoughnessAnalyser& analyser) {
    const std::vector<recording::SampleSpan> sections = sectionsOf(rail);
    RailAssessment assessment = bandsOf(rail, settings, sections);
    // The analyser is passed in so that assessRails can reuse one instance for every rail.
    assessment.spectrum = analyser.spectrum(rail.profileMm, rail.distances, sections);
    assessment.spectrum.blind = blindBands(rail.fourSensor);
    return assessment;
}

PairAssessment assessRails(std::span<const RailSignals> rails, const AcceptanceSettings& settings) {
    PairAssessment assessment;
    assessment.settings = settings;
    RoughnessAnalyser analyser;
    for (const RailSignals& rail : rails) {
        assessment.rails.push_back(assessRail(rail, settings, analyser));
    }
    return assessment;
}

}  // namespace sundrel::assessment
