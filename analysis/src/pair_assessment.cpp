#include "analysis/pair_assessment.h"

#include <vector>

namespace sundrel::analysis {

assessment::RailSignals signalsOf(const RailResult& rail) {
    assessment::RailSignals signals;
    signals.side = rail.side;
    signals.distances = rail.distances;
    signals.profileMm = rail.profile;
    for (std::size_t band = 0; band < 4; ++band) {
        signals.bandsMm[band] = rail.bands[band];
    }
    for (const SectionRecord& record : rail.sections) {
        signals.sectionRanges.emplace_back(record.range);
    }
    signals.sections = rail.sectionSpans;
    signals.fourSensor = rail.inversion && rail.inversion->used == KESTOVA_INVERSION_FOUR_SENSOR;
    return signals;
}

assessment::PairAssessment assessPair(const PairResult& pair,
                                      const assessment::AcceptanceSettings& settings) {
    std::vector<assessment::RailSignals> rails;
    for (const recording::RailSide side : {recording::RailSide::Left, recording::RailSide::Right}) {
        if (const RailResult* rail = pair.rail(side); rail != nullptr && rail->analysed()) {
            rails.push_back(signalsOf(*rail));
        }
    }
    assessment::PairAssessment judged = assessment::assessRails(rails, settings);
    judged.chainage = pair.chainage;
    return judged;
}

}  // namespace sundrel::analysis
