/*
 * Turns a recording's header positions and a crew's correction into one position per sample.
 * pinsOf converts the start, the markers and the end into anchors (frame, line metres) in frame
 * order. pinsAgree checks that each stretch between anchors moves the run's way at half to twice
 * the recorded distance per frame. samplePositions then interpolates linearly between consecutive
 * anchors. When the end is not pinned, samples after the last anchor continue at the last
 * stretch's step, or at the recorded step when there is only one anchor.
 */
#include "chainage/sample_positions.h"

#include <cmath>

namespace sundrel::chainage {
namespace {

// A frame pinned to a position.
struct Anchor {
    std::size_t frame = 0;
    double position = 0;
};

// The distance per frame a correction may give, against the recorded one:
// a slipping wheel is a few percent off, a mistyped post far more.
constexpr double kLeastStepShare = 0.5;
constexpr double kMostStepShare = 2.0;

// endPinned marks that the last anchor is the end, at frame samples (one past the last sample).
// forward is the direction every stretch must move.
struct Pins {
    std::vector<Anchor> anchors;
    bool endPinned = false;
    bool forward = true;
    double recordedStep = 0;  // m per sample, unsigned
};

std::optional<Pins> pinsOf(const RecordedRun& run, const RunCorrection& correction,
                           const ChainageTable& table, std::string& error) {
    Pins pins;
    // Header posts are nominal km × 1000 + metres, so they go through the table before any
    // distance is taken.
    const double recordedStart = table.lineMetresOfNominal(run.startM);
    const double recordedEnd = table.lineMetresOfNominal(run.endM);
    const double travelled = std::abs(recordedEnd - recordedStart);
    // samples is nonzero here because samplePositions returns early otherwise. A header whose
    // start equals its end gives step 0, which turns off the step check in pinsAgree.
    pins.recordedStep = travelled / static_cast<double>(run.samples);
    // An explicit direction wins. Otherwise the header's posts decide, and the direction switch is
    // used only when they are equal; header 12500 to 13480 means forward whatever the switch says.
    pins.forward = correction.forward.value_or(
        recordedEnd != recordedStart ? recordedEnd > recordedStart : run.forward);
    const double start = correction.start ? table.lineMetres(*correction.start) : recordedStart;
    std::optional<double> end;
    if (correction.end) {
        end = table.lineMetres(*correction.end);
        // An end equal to the start, or one that contradicts an explicit direction, is refused.
        // Otherwise the end alone sets the direction.
        if (*end == start || (correction.forward && (*end > start) != *correction.forward)) {
            error = "终点公里标与运行方向不符";
            return std::nullopt;
        }
        pins.forward = *end > start;
    } else if (correction.markers.empty()) {
        // Without an end or markers, the run keeps the header's distance from the possibly
        // corrected start. Example: start corrected to K12+600 with 980 m travelled forward ends
        // at 13580 line metres.
        end = start + (pins.forward ? travelled : -travelled);
    }
    // A marker at frame 0 replaces the start instead of adding a second anchor at the same frame,
    // which would make a stretch of zero frames.
    if (correction.markers.empty() || correction.markers.front().frame != 0) {
        pins.anchors.push_back({0, start});
    }
    for (const PostMarker& marker : correction.markers) {
        // Markers must lie at frames 0 to samples − 1; only the end anchor sits at frame samples.
        if (marker.frame >= run.samples) {
            error = "标记点超出记录范围（共 " + std::to_string(run.samples) + " 帧）";
            return std::nullopt;
        }
        // Frames must strictly increase, so every stretch spans at least one frame.
        if (!pins.anchors.empty() && marker.frame <= pins.anchors.back().frame) {
            error = "标记点应按帧号从小到大排列";
            return std::nullopt;
        }
        pins.anchors.push_back({marker.frame, table.lineMetres(marker.post)});
    }
    if (end) {
        // As in the engine's start + i × (end − start) / n, the end lies one step past the last
        // sample.
        pins.anchors.push_back({run.samples, *end});
        pins.endPinned = true;
    }
    return pins;
}

// Every stretch between two pins runs the run's way at a plausible
// distance per frame.
bool pinsAgree(const Pins& pins, std::string& error) {
    for (std::size_t k = 1; k < pins.anchors.size(); ++k) {
        const Anchor& a = pins.anchors[k - 1];
        const Anchor& b = pins.anchors[k];
        const double moved = b.position - a.position;
        // Zero movement is refused as well, since it would pin two frames to one post.
        if (moved == 0 || (moved > 0) != pins.forward) {
            error = "公里标与运行方向不符（第 " + std::to_string(b.frame) + " 帧）";
            return false;
        }
        const double step = std::abs(moved) / static_cast<double>(b.frame - a.frame);
        // Example: 980 m over 98 000 samples is 0.01 m per frame, so a stretch may run 0.005 to
        // 0.02 m per frame. With a recorded step of 0, only the direction is checked.
        if (pins.recordedStep > 0 && (step < kLeastStepShare * pins.recordedStep ||
                                      step > kMostStepShare * pins.recordedStep)) {
            error = "第 " + std::to_string(a.frame) + " 至 " + std::to_string(b.frame) +
                    " 帧的距离与记录相差过大，请检查公里标";
            return false;
        }
    }
    return true;
}

}  // namespace

bool placedAsRecorded(const RecordedRun& run, const RunCorrection& correction,
                      const ChainageTable& table) {
    // The engine's placement is reused only if the table leaves both header posts unchanged and no
    // break touches the stretch between them.
    return !correction.corrects() && table.lineMetresOfNominal(run.startM) == run.startM &&
           table.lineMetresOfNominal(run.endM) == run.endM &&
           !table.breaksBetween(run.startM, run.endM);
}

std::optional<std::vector<double>> samplePositions(const RecordedRun& run,
                                                   const RunCorrection& correction,
                                                   const ChainageTable& table, std::string& error) {
    std::vector<double> positions;
    // An empty recording needs no checks, and returning here keeps pinsOf from dividing by zero
    // samples.
    if (run.samples == 0) {
        return positions;
    }
    const auto pins = pinsOf(run, correction, table, error);
    if (!pins || !pinsAgree(*pins, error)) {
        return std::nullopt;
    }
    positions.resize(run.samples);
    const std::vector<Anchor>& anchors = pins->anchors;
    for (std::size_t k = 0; k + 1 < anchors.size(); ++k) {
        const Anchor& a = anchors[k];
        const Anchor& b = anchors[k + 1];
        // The engine's own expression, so that a plain run is placed as it places it.
        const double step = (b.position - a.position) / static_cast<double>(b.frame - a.frame);
        // The bound on run.samples stops the last stretch at the last sample, because the end
        // anchor's frame is samples itself.
        for (std::size_t i = a.frame; i < b.frame && i < run.samples; ++i) {
            positions[i] = a.position + static_cast<double>(i - a.frame) * step;
        }
    }
    if (!pins->endPinned) {
        // On from the last marker at the last stretch's spacing.
        const Anchor& last = anchors.back();
        double step = pins->forward ? pins->recordedStep : -pins->recordedStep;
        // With two or more anchors, the last stretch's spacing continues. For a single marker at
        // frame 0 there is no stretch, so the recorded step is used in the run's direction.
        if (anchors.size() > 1) {
            const Anchor& before = anchors[anchors.size() - 2];
            step =
                (last.position - before.position) / static_cast<double>(last.frame - before.frame);
        }
        for (std::size_t i = last.frame; i < run.samples; ++i) {
            positions[i] = last.position + static_cast<double>(i - last.frame) * step;
        }
    }
    return positions;
}

}  // namespace sundrel::chainage
