/*
 * Turns an analysed rail pair and its assessment into a StoredRun record that can be kept and
 * compared later. storedRunOf converts the header text fields from GBK to UTF-8. For each side
 * that has both an analysed result and an assessment, it builds a StoredRail: the recording's
 * hash, the inversion name, an evenly spaced copy of the profile from keepProfile, and per-section
 * band figures merged from the analysis and the acceptance judgement. A run's identity is a
 * SHA-256 over side numbers and recording hashes only. runIdentity and pairIdentity build that key
 * in the same left-then-right form, so a stored run and its pair hash alike when every analysed
 * side was stored.
 */
#include "runs/stored_run.h"

#include "analysis/file_digest.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <algorithm>
#include <cstring>

#include "chainage/section_spans.h"
#include "platform/gbk_text.h"
#include "recording/record_sections.h"

namespace sundrel::runs {
namespace {

// The array length comes from the parameter type, so each fixed-width header field is read with
// its own size before its GBK text is converted to UTF-8.
template <std::size_t N>
std::string utf8(const char (&field)[N]) {
    return platform::gbkToUtf8(platform::readGbkField(field, N));
}

}  // namespace

// Keeps the profile at an even step from firstM. It records the first distance and the average
// step, copies the values as they are when the distances are already even, and otherwise
// interpolates linearly between the two neighbouring samples. Example: distances {0, 1, 3} with
// profile {0, 2, 6} give stepM 1.5 and even positions 0, 1.5, 3. At 1.5 the search stops at k = 1
// with t = 0.25, so the values kept are {0, 3, 6}.
void keepProfile(const analysis::RailResult& result, StoredRail& rail) {
    const std::vector<double>& x = result.distances;
    // Only as many samples as both vectors hold are used; with either vector empty the rail keeps
    // its default fields.
    const std::size_t n = std::min(x.size(), result.profile.size());
    if (n == 0) {
        return;
    }
    rail.firstM = x.front();
    // A single sample gives a step of 0; distances that fall give a negative step.
    rail.stepM = n > 1 ? (x[n - 1] - x[0]) / static_cast<double>(n - 1) : 0;
    if (chainage::evenlySpaced(std::span<const double>(x.data(), n))) {
        rail.profileMm = result.profile.floats();
        // The copy is cut to n, as the profile may hold more values than there are distances.
        rail.profileMm.resize(n);
        return;
    }
    rail.profileMm.resize(n);
    std::size_t k = 0;  // x[k] .. x[k + 1] holds the even position
    for (std::size_t i = 0; i < n; ++i) {
        const double at = rail.firstM + static_cast<double>(i) * rail.stepM;
        // k only moves forward as the even position advances, and it stops at n - 2 so that x[k +
        // 1] stays in range; the comparison flips for a falling step.
        while (k + 2 < n && (rail.stepM >= 0 ? x[k + 1] < at : x[k + 1] > at)) {
            ++k;
        }
        const double span = n > 1 ? x[k + 1] - x[k] : 0;
        // A zero-length segment takes its left sample, and the clamp keeps t in 0..1 so no value
        // is extrapolated past the segment's ends.
        const double t = span != 0 ? std::clamp((at - x[k]) / span, 0.0, 1.0) : 0;
        const double value =
            n > 1 ? result.profile[k] + t * (result.profile[k + 1] - result.profile[k])
                  : result.profile[0];
        rail.profileMm[i] = static_cast<float>(value);
    }
}

// Returns the first rail of that side, or nullptr; the pointer points into rails and is only good
// until that vector changes.
const StoredRail* StoredRun::rail(recording::RailSide side) const {
    for (const StoredRail& r : rails) {
        if (r.side == side) {
            return &r;
        }
    }
    return nullptr;
}

namespace {

// The recordings alone: a judgement under other limits or acceptance
// settings is the same run judged again.
std::string identityOf(const std::string& key) {
    // The key is hashed with SHA-256 and returned as lower-case hex, so a pair with no analysed
    // side gets the same identity as every other such pair.
    return QCryptographicHash::hash(QByteArray::fromStdString(key), QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

// Each entry is the side's integer, a colon, the hash and a closing semicolon, so entries joined
// in order stay apart.
std::string railKey(recording::RailSide side, const std::string& sha256) {
    return std::to_string(static_cast<int>(side)) + ":" + sha256 + ";";
}

}  // namespace

std::string runIdentity(const StoredRun& run) {
    std::string key;
    for (const StoredRail& rail : run.rails) {
        key += railKey(rail.side, rail.sha256);
    }
    return identityOf(key);
}

std::string pairIdentity(const analysis::PairResult& pair) {
    std::string key;
    for (const recording::RailSide side : {recording::RailSide::Left, recording::RailSide::Right}) {
        const analysis::RailResult* rail = pair.rail(side);
        if (rail != nullptr && rail->analysed()) {
            // A result without a stored hash is hashed from its file, the same fallback
            // storedRunOf uses, so the two identities agree.
            key += railKey(side,
                           rail->sha256.empty() ? analysis::fileSha256(rail->path) : rail->sha256);
        }
    }
    return identityOf(key);
}

namespace {

// The library's word for how a rail's profile was made.
std::string inversionName(const analysis::RailResult& rail) {
    // A rail with no inversion details, or with a code not named below, is recorded as
    // three-sensor.
    if (!rail.inversion) {
        return "three-sensor";
    }
    switch (rail.inversion->used) {
        case KESTOVA_INVERSION_FOUR_SENSOR:
            return "four-sensor";
        case KESTOVA_INVERSION_THREE_SENSOR_NOISE:
            return "three-sensor-noise";
        default:
            return "three-sensor";
    }
}

}  // namespace

// Any name other than the two checked, including an unknown one, maps to the three-sensor
// constant.
std::int32_t inversionOfName(const std::string& name) {
    if (name == "four-sensor") {
        return KESTOVA_INVERSION_FOUR_SENSOR;
    }
    return name == "three-sensor-noise" ? KESTOVA_INVERSION_THREE_SENSOR_NOISE
                                        : KESTOVA_INVERSION_THREE_SENSOR;
}

StoredRun storedRunOf(const analysis::PairResult& pair,
                      const assessment::PairAssessment& assessment, const std::string& analysedAt) {
    StoredRun run;
    const AnalysisInfoBlock info = pair.lastInfo();
    run.startTime = utf8(info.startTime);
    run.line = utf8(info.lineName);
    run.department = utf8(info.department);
    run.staff = utf8(info.staffName);
    run.forward = info.forward != 0;
    run.startM = info.startPosition;
    run.endM = info.endPosition;
    run.limitsMm = pair.thresholds;
    run.acceptance = assessment.settings;
    // An empty analysedAt is replaced by the current UTC time in ISO form.
    run.analysedAt = analysedAt.empty()
                         ? QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString()
                         : analysedAt;
    for (const recording::RailSide side : {recording::RailSide::Left, recording::RailSide::Right}) {
        const analysis::RailResult* result = pair.rail(side);
        const assessment::RailAssessment* assessed = assessment.rail(side);
        // A side is kept only when it has an analysed result and an assessment; pairIdentity does
        // not ask for the assessment.
        if (result == nullptr || !result->analysed() || assessed == nullptr) {
            continue;
        }
        StoredRail rail;
        rail.side = side;
        rail.path = result->path;
        rail.sha256 = result->sha256.empty() ? analysis::fileSha256(result->path) : result->sha256;
        rail.inversion = inversionName(*result);
        keepProfile(*result, rail);
        // The first rail with a non-zero step sets the run's metres per frame; a single-sample
        // rail leaves it 0 for the next side to set.
        if (run.metresPerFrame == 0) {
            run.metresPerFrame = std::abs(rail.stepM);
        }
        const auto spans = result->spans();
        for (std::size_t s = 0; s < result->sections.size(); ++s) {
            StoredSection section;
            section.range = result->sections[s].range;
            // A section without a span, or with an empty one, keeps its default start and end;
            // otherwise they are the distances at the span's first and last samples.
            if (s < spans.size() && spans[s].count > 0) {
                section.startM = result->distances[spans[s].first];
                section.endM = result->distances[spans[s].first + spans[s].count - 1];
            }
            for (std::size_t band = 0; band < 4; ++band) {
                StoredBand& b = section.bands[band];
                b.ratioPercent = result->sections[s].bands[band].ratio;
                b.peakToPeakMm = result->sections[s].bands[band].peakToPeak;
                const auto& acceptance = assessed->bands[band].sections;
                if (s < acceptance.size()) {
                    // The window share is kept only for a judged section, while the largest
                    // peak-to-peak is kept whenever the acceptance list reaches this section.
                    if (acceptance[s].judged) {
                        b.windowSharePercent = acceptance[s].sharePercent;
                    }
                    b.windowLargestMm = acceptance[s].largestPeakToPeakMm;
                }
            }
            if (s < assessed->spectrum.sections.size()) {
                section.levelDb = assessed->spectrum.sections[s].levelDb;
            }
            rail.sections.push_back(std::move(section));
        }
        rail.runLevelDb = assessed->spectrum.run.levelDb;
        rail.grindLengthM = assessed->grindLengthM;
        run.rails.push_back(std::move(rail));
    }
    // The identity is computed after the rails are filled, since it hashes them.
    run.identity = runIdentity(run);
    run.chainage = pair.chainage;
    return run;
}

}  // namespace sundrel::runs
