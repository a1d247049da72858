/*
 * Turns analysed rail results into the assessment's signals and judges them: a full judgement per
 * rail, both rails at once, or a rejudgement of the bands alone that keeps each rail's earlier
 * spectrum. Arrays held as floats are widened into doubles owned by a JudgedArrays, whose signals
 * point at them and so are valid only while it lives.
 */
#include "analysis/pair_assessment.h"

#include <vector>

#include "rails_at_once.h"

namespace sundrel::analysis {
namespace {

// The doubles a rail's arrays hold for the judgement: the engine's values
// (spans into the rail), or the floats it keeps, widened into `storage`.
class JudgedArrays {
public:
    explicit JudgedArrays(const RailResult& rail) : signals_(signalsOf(rail)) {}

    void takeBands(const RailResult& rail) {
        for (std::size_t band = 0; band < 4; ++band) {
            if (rail.bands[band].narrowed()) {
                bands_[band] = rail.bands[band].widened();
                // The signal refers to bands_, so the widened vector must stay in this object
                // rather than in a temporary.
                signals_.bandsMm[band] = bands_[band];
            }
        }
    }
    void takeProfile(const RailResult& rail) {
        if (rail.profile.narrowed()) {
            profile_ = rail.profile.widened();
            signals_.profileMm = profile_;
        }
    }
    const assessment::RailSignals& signals() const { return signals_; }

private:
    assessment::RailSignals signals_;
    std::vector<double> profile_;
    std::array<std::vector<double>, 4> bands_;
};

}  // namespace

// Takes the rail's side, distances and arrays as they are, adds each section record's range and
// the section spans, and marks four-sensor only when the engine reported that inversion.
assessment::RailSignals signalsOf(const RailResult& rail) {
    assessment::RailSignals signals;
    signals.side = rail.side;
    signals.distances = rail.distances;
    signals.profileMm = rail.profile.values();
    for (std::size_t band = 0; band < 4; ++band) {
        signals.bandsMm[band] = rail.bands[band].values();
    }
    for (const SectionRecord& record : rail.sections) {
        signals.sectionRanges.emplace_back(record.range);
    }
    signals.sections = rail.sectionSpans;
    signals.fourSensor = rail.inversion && rail.inversion->used == KESTOVA_INVERSION_FOUR_SENSOR;
    return signals;
}

assessment::RailAssessment judgeRail(const RailResult& rail,
                                     const assessment::AcceptanceSettings& settings,
                                     assessment::RoughnessAnalyser& analyser) {
    // arrays must outlive assessRail, which reads the signals it holds.
    JudgedArrays arrays(rail);
    arrays.takeBands(rail);
    arrays.takeProfile(rail);
    return assessment::assessRail(arrays.signals(), settings, analyser);
}

assessment::PairAssessment assessPair(const PairResult& pair,
                                      const assessment::AcceptanceSettings& settings) {
    assessment::PairAssessment assessment;
    assessment.settings = settings;
    std::vector<const RailResult*> rails;
    // Left before right, skipping rails that are absent or not analysed, so assessment.rails may
    // hold zero, one or two entries.
    for (const recording::RailSide side : {recording::RailSide::Left, recording::RailSide::Right}) {
        if (const RailResult* rail = pair.rail(side); rail != nullptr && rail->analysed()) {
            rails.push_back(rail);
        }
    }
    // The rails are judged at once, each with a spectrum analyser of its own
    // (the analysers' plans are made under FFTW's planner lock).
    assessment.rails.resize(rails.size());
    // Each index writes only its own preallocated slot, so the threads share no output.
    forEachRailAtOnce(rails.size(), [&](std::size_t i) {
        assessment::RoughnessAnalyser analyser;
        assessment.rails[i] = judgeRail(*rails[i], settings, analyser);
    });
    assessment.chainage = pair.chainage;
    return assessment;
}

assessment::PairAssessment reassessPair(const PairResult& pair,
                                        const assessment::AcceptanceSettings& settings,
                                        const assessment::PairAssessment& before) {
    assessment::PairAssessment assessment = before;
    assessment.settings = settings;
    assessment.chainage = pair.chainage;
    for (assessment::RailAssessment& judged : assessment.rails) {
        // Rails are matched by side; rails of the pair absent from before are not added.
        const RailResult* rail = pair.rail(judged.side);
        if (rail == nullptr || !rail->analysed()) {
            continue;  // not the pair judged before: left as it was
        }
        JudgedArrays arrays(*rail);
        arrays.takeBands(*rail);
        // Only the bands are rejudged; the spectrum is moved out before the overwrite and restored
        // after, so the earlier one survives.
        assessment::RoughnessSpectrum spectrum = std::move(judged.spectrum);
        judged = assessment::assessBands(arrays.signals(), settings);
        judged.spectrum = std::move(spectrum);
    }
    return assessment;
}

}  // namespace sundrel::analysis
