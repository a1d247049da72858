/*
 * Places a pair's analysed rails along the chainage under a run correction. Each rail's samples
 * get positions, are cut into section spans and are judged section by section. Results are written
 * back into the pair only after every rail has been placed, so a failed placement leaves the
 * rails, correction and table as they were. sectionRecordsAt turns the judgement into fixed-size
 * text records.
 */
#include "analysis/pair_placement.h"

#include <algorithm>
#include <cstring>

#include "chainage/sample_positions.h"
#include "chainage/section_spans.h"
#include "recording/section_judgement.h"

namespace sundrel::analysis {
namespace {

// Zeroes the whole field, then copies at most size - 1 bytes, so the text always ends in a zero
// byte; longer text is cut short.
void setText(char (&field)[KESTOVA_TEXT_SIZE], const std::string& text) {
    std::memset(field, 0, sizeof field);
    std::memcpy(field, text.data(), std::min(text.size(), sizeof field - 1));
}

struct PlacedRail {
    std::size_t index = 0;
    chainage::RecordedRun recorded;
    std::vector<double> positions;
    std::vector<recording::SampleSpan> spans;
    std::vector<SectionRecord> sections;
};

}  // namespace

std::vector<SectionRecord> sectionRecordsAt(const RailResult& rail,
                                            const std::vector<double>& positions,
                                            const std::vector<recording::SampleSpan>& spans,
                                            const Thresholds& limits,
                                            const chainage::ChainageTable& table) {
    // A rail kept as floats is judged on them widened.
    std::array<std::vector<double>, 4> widened;
    // Each span points either into widened[b] or into the rail's own values, so widened must
    // outlive the judgeSections call.
    std::array<std::span<const double>, 4> bands;
    for (std::size_t b = 0; b < bands.size(); ++b) {
        if (rail.bands[b].narrowed()) {
            widened[b] = rail.bands[b].widened();
            bands[b] = widened[b];
        } else {
            bands[b] = rail.bands[b].values();
        }
    }
    const auto judged = recording::judgeSections(
        spans, positions, bands, limits, [&table](double x) { return table.wholeMetreText(x); });
    std::vector<SectionRecord> records(judged.size());
    for (std::size_t s = 0; s < judged.size(); ++s) {
        SectionRecord& record = records[s];
        // Clears every byte, padding included, before the fields are set.
        std::memset(&record, 0, sizeof record);
        setText(record.range, judged[s].range);
        record.side = static_cast<std::int32_t>(rail.side);
        for (std::size_t b = 0; b < 4; ++b) {
            record.bands[b].ratio = judged[s].bands[b].ratio;
            record.bands[b].peakToPeak = judged[s].bands[b].peakToPeak;
            setText(record.bands[b].position, judged[s].bands[b].where);
        }
    }
    return records;
}

bool placePair(PairResult& pair, const chainage::RunCorrection& correction,
               const chainage::ChainageTable& table, std::string& error) {
    std::vector<PlacedRail> placed;
    for (std::size_t r = 0; r < pair.rails.size(); ++r) {
        const RailResult& rail = pair.rails[r];
        // Rails that are not analysed, lack header info or have no distances are skipped and keep
        // their current values.
        if (!rail.analysed() || !rail.hasInfo || rail.distances.empty()) {
            continue;
        }
        // A recorded run kept from an earlier placement is reused; otherwise one is built from the
        // header's start, end, direction and sample count.
        const chainage::RecordedRun recorded = rail.recorded.value_or(
            chainage::RecordedRun{rail.info.startPosition, rail.info.endPosition,
                                  rail.info.forward != 0, rail.distances.size()});
        // A rail placed before goes back to its header's places by the
        // same rules, which give the engine's own.
        if (!rail.recorded && chainage::placedAsRecorded(recorded, correction, table)) {
            continue;
        }
        // On failure, samplePositions leaves its reason in error, and returning here leaves the
        // pair untouched.
        auto positions = chainage::samplePositions(recorded, correction, table, error);
        if (!positions) {
            return false;
        }
        PlacedRail next{r, recorded, std::move(*positions), {}, {}};
        next.spans = chainage::sectionSpans(next.positions, table, correction.markers.empty());
        next.sections = sectionRecordsAt(rail, next.positions, next.spans, pair.thresholds, table);
        placed.push_back(std::move(next));
    }
    for (PlacedRail& p : placed) {
        RailResult& rail = pair.rails[p.index];
        const std::size_t n = p.positions.size();
        // The end lies one sample's step past the last, as the engine's does.
        const double step = n > 1 ? p.positions[n - 1] - p.positions[n - 2] : 0;
        rail.info.startPosition = p.positions.front();
        rail.info.endPosition = p.positions.back() + step;
        // A single sample, or equal ends, counts as forward.
        rail.info.forward = p.positions.back() >= p.positions.front() ? 1 : 0;
        rail.distances = std::move(p.positions);
        rail.sectionSpans = std::move(p.spans);
        rail.sections = std::move(p.sections);
        // Keeping the recorded run lets a later placement start from these header values rather
        // than from the info just overwritten.
        rail.recorded = p.recorded;
    }
    pair.correction = correction;
    pair.chainage = table;
    return true;
}

}  // namespace sundrel::analysis
