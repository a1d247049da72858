/*
 * Runs one analysis of a raw record and reports each stage to the host window. The four band
 * limits are checked, the file's facts are read and sent, the samples loaded, the profile inverted
 * and sent, then split into four bands whose data, exceed ratios and sections follow in separate
 * messages. Arrays are the engine's own vectors, kept after the call because the messages carry
 * pointers into them, or memory handed out by the host's provide callback. The inversion objects
 * and the band filter bank are built when first needed and kept until forget, an inversion being
 * rebuilt only when the record length changes.
 */
#include "engine.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "peak_evaluation.h"
#include "profile_reconstruction.h"
#include "raw_file_reader.h"
#include "spike_filter.h"

namespace kestova {
namespace {

template <typename T>
uintptr_t word(const T* pointer) {
    return reinterpret_cast<uintptr_t>(pointer);
}

bool isValidLimit(double limit) {
    return limit >= 0.0 && limit <= 1.0;
}  // false for NaN

}  // namespace

Engine::Engine() = default;
Engine::~Engine() = default;

// Always 0; with a null window send drops every message while the analysis still runs.
int Engine::setWindow(KestovaHostWindow* window) {
    window_ = window;
    return 0;
}

int Engine::registerCallback(void (*callback)(void)) {
    if (notify_ != nullptr) {
        return 1;
    }
    notify_ = callback;
    return 0;
}

void Engine::forget() {
    inversion_.reset();
    sensorInversion_.reset();
    bandFilters_.reset();
    releaseArrays();
}

void Engine::releaseArrays() {
    // Swapped with empty ones: assigning {} would keep the capacity.
    std::vector<double>().swap(samples_);
    std::vector<double>().swap(s3MinusS2_);
    std::vector<double>().swap(s4MinusS2_);
    std::vector<double>().swap(distances_);
    for (auto& band : bands_) {
        std::vector<double>().swap(band);
    }
    // The inversion objects themselves stay for reuse at the same length; only their scratch
    // memory goes.
    if (inversion_) {
        inversion_->releaseScratch();
    }
    if (sensorInversion_) {
        sensorInversion_->releaseScratch();
    }
}

void Engine::send(uintptr_t code, uintptr_t data, uintptr_t axis, uintptr_t count,
                  intptr_t lparam) {
    if (window_ == nullptr || window_->sendMessage == nullptr) {
        return;
    }
    // message lives in this stack frame, so its address is valid only during the sendMessage call,
    // as are those of the info, ratios and records passed by the callers.
    PanelMessage message{code, data, axis, count};
    window_->sendMessage(window_, KESTOVA_WM_PANEL_MESSAGE, word(&message), lparam);
}

bool Engine::arraysFor(const KestovaArrayBuffers* buffers, RecordArrays& arrays) {
    const std::size_t n = samples_.size();
    // Without host buffers the profile is samples_ itself, and distances and bands are the
    // engine's vectors grown to n.
    if (buffers == nullptr) {
        distances_.resize(n);
        for (auto& band : bands_) {
            band.resize(n);
        }
        arrays = {samples_, distances_, {bands_[0], bands_[1], bands_[2], bands_[3]}};
        return true;
    }
    if (n == 0) {
        return true;  // nothing to write
    }
    // provide is asked for each of the six arrays in turn; the first null answer ends the call,
    // which analyse reports as KESTOVA_OUT_OF_MEMORY.
    const auto provided = [&](std::int32_t array) {
        double* room = buffers->provide(buffers->context, array, n);
        return room != nullptr ? std::span<double>(room, n) : std::span<double>();
    };
    arrays.profile = provided(KESTOVA_ARRAY_PROFILE);
    if (arrays.profile.empty()) {
        return false;
    }
    arrays.distances = provided(KESTOVA_ARRAY_DISTANCES);
    if (arrays.distances.empty()) {
        return false;
    }
    for (std::size_t b = 0; b < kBandCount; ++b) {
        arrays.bands[b] = provided(KESTOVA_ARRAY_BAND_30_100 + static_cast<std::int32_t>(b));
        if (arrays.bands[b].empty()) {
            return false;
        }
    }
    // The inversion then works in place on the host's copy of the profile.
    std::copy(samples_.begin(), samples_.end(), arrays.profile.begin());
    return true;
}

InversionOutcome Engine::invert(std::span<double> profile, int requested,
                                const KestovaOptions* options) {
    const std::size_t n = profile.size();
    const bool fourSensor = requested == KESTOVA_INVERSION_FOUR_SENSOR;
    // The four-sensor inversion removes both chords' glitches itself, side
    // by side.
    if (!fourSensor || n < kMinimumInversionLength) {
        removeSpikes(profile);
    }
    // Shorter records get only spike removal and a default outcome.
    if (n < kMinimumInversionLength) {
        return {};
    }
    if (requested == KESTOVA_INVERSION_THREE_SENSOR) {
        if (!inversion_ || inversion_->size() != n) {
            inversion_.reset();  // one length in memory at a time
            inversion_ = std::make_unique<ProfileInversion>(n);
        }
        inversion_->apply(profile);
        return {};
    }
    if (!sensorInversion_ || sensorInversion_->size() != n) {
        sensorInversion_.reset();
        sensorInversion_ = std::make_unique<SensorInversion>(n);
    }
    // Every request other than the two named kinds also reaches here and gets the three-sensor
    // variant of SensorInversion.
    if (!fourSensor) {
        return sensorInversion_->applyThreeSensor(profile);
    }
    // options is not null here, since analyse asks for four-sensor only from given options; a NaN
    // or infinite offset becomes nullopt.
    const double given = options->sensor3OffsetMm;
    return sensorInversion_->applyFourSensor(
        profile, s3MinusS2_, s4MinusS2_,
        std::isfinite(given) ? std::optional<double>(given) : std::nullopt);
}

void Engine::sendInversion(int requested, std::size_t n, const InversionOutcome& outcome,
                           intptr_t side) {
    KestovaInversionInfo info{};
    info.requested = requested;
    // Records too short for inversion got none, so their message reports three-sensor whatever the
    // outcome holds.
    info.used = static_cast<std::int32_t>(
        n >= kMinimumInversionLength ? outcome.used : InversionKind::ThreeSensor);
    info.fallback = static_cast<std::int32_t>(outcome.fallback);
    info.offsetMeasured = outcome.offsetMeasured ? 1 : 0;
    info.sensor3OffsetMm = outcome.sensor3OffsetMm.value_or(std::nan(""));
    info.offsetSpreadMm = outcome.offsetSpreadMm;
    info.misfit = outcome.misfit;
    info.noiseMm = outcome.noiseMm;
    send(KESTOVA_CODE_INVERSION, word(&info), 0, 0, side);
}

int Engine::analyse(const std::string& path, const std::array<double, kBandCount>& limits,
                    const KestovaOptions* options, const KestovaArrayBuffers* buffers) {
    for (double limit : limits) {
        // Checked before the file is touched; a NaN limit fails here too.
        if (!isValidLimit(limit)) {
            return KESTOVA_BAD_LIMIT;
        }
    }
    RawFileFacts facts;
    if (const int status = checkRawFile(path, facts); status != KESTOVA_OK) {
        return status;
    }
    send(KESTOVA_CODE_FILE_INFO, word(&facts.info), 0, 0, 0);

    // Only the four-sensor inversion also fills s3MinusS2_ and s4MinusS2_ while loading.
    const int requested = options != nullptr ? options->inversion : KESTOVA_INVERSION_THREE_SENSOR;
    const bool fourSensor = requested == KESTOVA_INVERSION_FOUR_SENSOR;
    loadSamples(path, facts, samples_, fourSensor ? &s3MinusS2_ : nullptr,
                fourSensor ? &s4MinusS2_ : nullptr);
    RecordArrays arrays;
    if (!arraysFor(buffers, arrays)) {
        return KESTOVA_OUT_OF_MEMORY;
    }
    const std::size_t n = samples_.size();
    fillDistanceAxis(facts.startPosition, facts.endPosition, arrays.distances);

    const InversionOutcome outcome = invert(arrays.profile, requested, options);
    const intptr_t side = facts.side;
    // Only the options-taking exports get an inversion message.
    if (options != nullptr) {
        sendInversion(requested, n, outcome, side);
    }
    const uintptr_t distances = word(arrays.distances.data());
    send(KESTOVA_CODE_PROFILE, word(arrays.profile.data()), distances, n, side);

    // Built on the first analysis and kept until forget, since it does not depend on the record
    // length.
    if (!bandFilters_) {
        bandFilters_ = std::make_unique<BandFilterBank>(makeBandFilterBank());
    }
    bandFilters_->apply(arrays.profile, arrays.bands);
    for (std::size_t b = 0; b < kBandCount; ++b) {
        send(KESTOVA_CODE_BAND_30_100 + b, word(arrays.bands[b].data()), distances, n, side);
    }

    std::array<double, kBandCount> ratios{};
    for (std::size_t b = 0; b < kBandCount; ++b) {
        ratios[b] = exceedRatio(arrays.bands[b], limits[b]);
    }
    // The ratios message carries the band numbers 1 to 4 as its axis.
    const std::array<double, kBandCount> bandNumbers = {1.0, 2.0, 3.0, 4.0};
    send(KESTOVA_CODE_EXCEED_RATIOS, word(ratios.data()), word(bandNumbers.data()), kBandCount,
         side);
    const std::vector<SectionRecord> records = evaluateSections(
        arrays.distances, {arrays.bands[0], arrays.bands[1], arrays.bands[2], arrays.bands[3]},
        facts.side, limits);
    send(KESTOVA_CODE_SECTIONS, word(records.data()), 0, records.size(), 0);
    return KESTOVA_OK;
}

Engine& defaultEngine() {
    // A function-local static, built on first use and shared by SetWnd, RegisterMessgaeFun and
    // Analyse.
    static Engine engine;
    return engine;
}

}  // namespace kestova
