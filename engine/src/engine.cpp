#include "engine.h"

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
    PanelMessage message{code, data, axis, count};
    window_->sendMessage(window_, KESTOVA_WM_PANEL_MESSAGE, word(&message), lparam);
}

int Engine::analyse(const std::string& path, const std::array<double, kBandCount>& limits,
                    const KestovaOptions* options) {
    for (double limit : limits) {
        if (!isValidLimit(limit)) {
            return KESTOVA_BAD_LIMIT;
        }
    }
    RawFileFacts facts;
    if (const int status = checkRawFile(path, facts); status != KESTOVA_OK) {
        return status;
    }
    send(KESTOVA_CODE_FILE_INFO, word(&facts.info), 0, 0, 0);

    const int requested = options != nullptr ? options->inversion : KESTOVA_INVERSION_THREE_SENSOR;
    const bool fourSensor = requested == KESTOVA_INVERSION_FOUR_SENSOR;
    loadSamples(path, facts, samples_, fourSensor ? &s3MinusS2_ : nullptr,
                fourSensor ? &s4MinusS2_ : nullptr);
    const std::size_t n = samples_.size();
    distances_.resize(n);
    fillDistanceAxis(facts.startPosition, facts.endPosition, distances_);

    // The four-sensor inversion removes both chords' glitches itself, side
    // by side.
    if (!fourSensor || n < kMinimumInversionLength) {
        removeSpikes(samples_);
    }
    InversionOutcome outcome;
    if (n >= kMinimumInversionLength && requested == KESTOVA_INVERSION_THREE_SENSOR) {
        if (!inversion_ || inversion_->size() != n) {
            inversion_.reset();  // one length in memory at a time
            inversion_ = std::make_unique<ProfileInversion>(n);
        }
        inversion_->apply(samples_);
    } else if (n >= kMinimumInversionLength) {
        if (!sensorInversion_ || sensorInversion_->size() != n) {
            sensorInversion_.reset();
            sensorInversion_ = std::make_unique<SensorInversion>(n);
        }
        const double given = options->sensor3OffsetMm;
        outcome = fourSensor
                      ? sensorInversion_->applyFourSensor(
                            samples_, s3MinusS2_, s4MinusS2_,
                            std::isfinite(given) ? std::optional<double>(given) : std::nullopt)
                      : sensorInversion_->applyThreeSensor(samples_);
    }
    if (options != nullptr) {
        KestovaInversionInfo info{};
        info.requested = requested;
        info.used = static_cast<std::int32_t>(
            n >= kMinimumInversionLength ? outcome.used : InversionKind::ThreeSensor);
        info.fallback = static_cast<std::int32_t>(outcome.fallback);
        info.offsetMeasured = outcome.offsetMeasured ? 1 : 0;
        info.sensor3OffsetMm = outcome.sensor3OffsetMm.value_or(std::nan(""));
        info.offsetSpreadMm = outcome.offsetSpreadMm;
        info.misfit = outcome.misfit;
        info.noiseMm = outcome.noiseMm;
        send(KESTOVA_CODE_INVERSION, word(&info), 0, 0, facts.side);
    }
    const intptr_t side = facts.side;
    send(KESTOVA_CODE_PROFILE, word(samples_.data()), word(distances_.data()), n, side);

    if (!bandFilters_) {
        bandFilters_ = std::make_unique<BandFilterBank>(makeBandFilterBank());
    }
    std::array<std::span<double>, kBandCount> outputs;
    for (std::size_t b = 0; b < kBandCount; ++b) {
        bands_[b].resize(n);
        outputs[b] = bands_[b];
    }
    bandFilters_->apply(samples_, outputs);
    for (std::size_t b = 0; b < kBandCount; ++b) {
        send(KESTOVA_CODE_BAND_30_100 + b, word(bands_[b].data()), word(distances_.data()), n,
             side);
    }

    std::array<double, kBandCount> ratios{};
    for (std::size_t b = 0; b < kBandCount; ++b) {
        ratios[b] = exceedRatio(bands_[b], limits[b]);
    }
    const std::array<double, kBandCount> bandNumbers = {1.0, 2.0, 3.0, 4.0};
    send(KESTOVA_CODE_EXCEED_RATIOS, word(ratios.data()), word(bandNumbers.data()), kBandCount,
         side);
    const std::vector<SectionRecord> records = evaluateSections(
        distances_, {bands_[0], bands_[1], bands_[2], bands_[3]}, facts.side, limits);
    send(KESTOVA_CODE_SECTIONS, word(records.data()), 0, records.size(), 0);
    return KESTOVA_OK;
}

Engine& defaultEngine() {
    static Engine engine;
    return engine;
}

}  // namespace kestova
