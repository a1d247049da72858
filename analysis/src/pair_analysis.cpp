#include "analysis/pair_analysis.h"

#include <cstring>
#include <future>
#include <limits>
#include <mutex>
#include <new>

#include "analysis/file_digest.h"
#include "core/panel_codes.h"
#include "rails_at_once.h"
#include "recording/raw_file_reader.h"

namespace sundrel::analysis {
namespace {

// The engine's codes of its own stay clear of the panel codes its messages
// share the windows' protocol with.
static_assert(KESTOVA_CODE_INVERSION >
              static_cast<std::uintptr_t>(core::PanelCode::ExportPdfReport));

// The engine's host while one file is analysed: gives the engine the rail's
// room for its arrays, keeps each payload in the rail's result (the arrays
// are there already), then forwards the message.
struct Collector {
    std::shared_ptr<PairResult> pair;
    std::size_t railIndex = 0;
    RailResult* rail = nullptr;
    const PairAnalysis::SharedForward* forward = nullptr;

    static std::intptr_t deliver(KestovaHostWindow* window, std::uint32_t message,
                                 std::uintptr_t wparam, std::intptr_t lparam) {
        auto* self = static_cast<Collector*>(window->context);
        if (message == KESTOVA_WM_PANEL_MESSAGE && wparam != 0) {
            const auto& record = *reinterpret_cast<const PanelMessage*>(wparam);
            self->collect(record, lparam);
            if (*self->forward) {
                (*self->forward)(record, lparam, self->pair, self->railIndex);
            }
        }
        return 0;
    }

    static double* provide(void* context, std::int32_t array, std::size_t count) {
        auto* self = static_cast<Collector*>(context);
        try {
            if (array == KESTOVA_ARRAY_DISTANCES) {
                self->rail->distances.resize(count);
                return self->rail->distances.data();
            }
            RailArray* target = self->arrayOf(array);
            return target != nullptr ? target->room(count).data() : nullptr;
        } catch (const std::bad_alloc&) {
            return nullptr;  // the engine says so
        }
    }

    RailArray* arrayOf(std::int32_t array) const {
        if (array == KESTOVA_ARRAY_PROFILE) {
            return &rail->profile;
        }
        if (array >= KESTOVA_ARRAY_BAND_30_100 && array <= KESTOVA_ARRAY_BAND_1000_3000) {
            return &rail->bands[static_cast<std::size_t>(array - KESTOVA_ARRAY_BAND_30_100)];
        }
        return nullptr;
    }

    // An array the engine sent: written into the rail's room already, or
    // (from an engine that did not) copied there.
    static void keep(RailArray& kept, const double* values, std::size_t n) {
        if (values != kept.values().data() || kept.size() != n) {
            kept.assign({values, n});
        }
    }

    void collect(const PanelMessage& record, std::intptr_t lparam) {
        const auto* values = reinterpret_cast<const double*>(record.data);
        const auto* axis = reinterpret_cast<const double*>(record.axis);
        const std::size_t n = record.count;
        switch (record.code) {
            case KESTOVA_CODE_FILE_INFO:
                std::memcpy(&rail->info, values, sizeof rail->info);
                rail->hasInfo = true;
                break;
            case KESTOVA_CODE_PROFILE:
                rail->side = static_cast<recording::RailSide>(lparam);
                keep(rail->profile, values, n);
                if (axis != rail->distances.data() || rail->distances.size() != n) {
                    rail->distances.assign(axis, axis + n);
                }
                break;
            case KESTOVA_CODE_BAND_30_100:
            case KESTOVA_CODE_BAND_100_300:
            case KESTOVA_CODE_BAND_300_1000:
            case KESTOVA_CODE_BAND_1000_3000:
                keep(rail->bands[record.code - KESTOVA_CODE_BAND_30_100], values, n);
                break;
            case KESTOVA_CODE_INVERSION: {
                KestovaInversionInfo inversion{};
                std::memcpy(&inversion, values, sizeof inversion);
                rail->inversion = inversion;
                break;
            }
            case KESTOVA_CODE_EXCEED_RATIOS:
                for (std::size_t band = 0; band < rail->exceedRatios.size() && band < n; ++band) {
                    rail->exceedRatios[band] = values[band];
                }
                break;
            case KESTOVA_CODE_SECTIONS: {
                const auto* sections = reinterpret_cast<const SectionRecord*>(record.data);
                rail->sections.assign(sections, sections + n);
                break;
            }
            default:
                break;
        }
    }
};

}  // namespace

const RailResult* PairResult::rail(recording::RailSide side) const {
    for (const RailResult& r : rails) {
        if (r.side == side) {
            return &r;
        }
    }
    return nullptr;
}

std::vector<recording::SampleSpan> RailResult::spans() const {
    return sectionSpans.empty() ? recording::recordSections(distances) : sectionSpans;
}

RailResult RailResult::narrowedCopy() const {
    RailResult copy;
    copy.path = path;
    copy.sha256 = sha256;
    copy.result = result;
    copy.side = side;
    copy.hasInfo = hasInfo;
    copy.info = info;
    copy.distances = distances;
    copy.profile = profile.narrowedCopy();
    for (std::size_t band = 0; band < bands.size(); ++band) {
        copy.bands[band] = bands[band].narrowedCopy();
    }
    copy.exceedRatios = exceedRatios;
    copy.sections = sections;
    copy.inversion = inversion;
    copy.sectionSpans = sectionSpans;
    copy.recorded = recorded;
    return copy;
}

PairResult PairResult::narrowedCopy() const {
    PairResult copy;
    copy.thresholds = thresholds;
    copy.files = files;
    copy.correction = correction;
    copy.chainage = chainage;
    copy.pieces = pieces;
    copy.gaps = gaps;
    copy.rails.resize(rails.size());
    forEachRailAtOnce(rails.size(),
                      [&](std::size_t i) { copy.rails[i] = rails[i].narrowedCopy(); });
    return copy;
}

AnalysisInfoBlock PairResult::lastInfo() const {
    AnalysisInfoBlock info{};
    for (const RailResult& r : rails) {
        if (r.hasInfo) {
            std::memcpy(&info, &r.info, sizeof info);
        }
    }
    return info;
}

void PairAnalysis::EngineDeleter::operator()(KestovaEngine* engine) const {
    KestovaDestroyEngine(engine);
}

PairAnalysis::PairAnalysis() {
    for (auto& engine : engines_) {
        engine.reset(KestovaCreateEngine());
    }
}
PairAnalysis::~PairAnalysis() = default;
PairAnalysis::PairAnalysis(PairAnalysis&&) noexcept = default;
PairAnalysis& PairAnalysis::operator=(PairAnalysis&&) noexcept = default;

void PairAnalysis::setInversion(const InversionChoice& choice) {
    inversion_ = choice;
}

std::optional<double> measuredSensor3Offset(const RailResult& rail) {
    if (!rail.inversion || rail.inversion->used != KESTOVA_INVERSION_FOUR_SENSOR ||
        rail.inversion->offsetMeasured == 0) {
        return std::nullopt;
    }
    const double offset = rail.inversion->sensor3OffsetMm;  // a copy: the record is packed
    return offset;
}

PairResult PairAnalysis::analyse(const std::string& chosen, const Thresholds& thresholds,
                                 const Forward& forward) {
    SharedForward shared;
    if (forward) {
        shared = [&forward](const PanelMessage& message, std::intptr_t lparam,
                            const std::shared_ptr<const PairResult>&,
                            std::size_t) { forward(message, lparam); };
    }
    // Nobody else holds the result: its arrays move out.
    return std::move(
        *std::const_pointer_cast<PairResult>(analyseShared(chosen, thresholds, shared)));
}

std::shared_ptr<const PairResult> PairAnalysis::analyseShared(const std::string& chosen,
                                                              const Thresholds& thresholds,
                                                              const SharedForward& forward) {
    auto pair = std::make_shared<PairResult>();
    pair->thresholds = thresholds;
    pair->files = railFiles(chosen);
    std::vector<std::string> paths = {chosen};
    if (pair->files.other) {
        // Analysing the chosen file again would draw its rail twice.
        paths.push_back(*pair->files.other);
    }
    // Reserved whole: a rail's arrays stay where they are once collected,
    // and each rail's engine writes into its own.
    pair->rails.resize(paths.size());
    // The rails' messages reach the caller one at a time.
    std::mutex forwarding;
    const SharedForward serialised =
        forward
            ? SharedForward([&](const PanelMessage& message, std::intptr_t lparam,
                                const std::shared_ptr<const PairResult>& result, std::size_t rail) {
                  const std::lock_guard lock(forwarding);
                  forward(message, lparam, result, rail);
              })
            : SharedForward();
    // The files' digests (what the run library knows them by) are read
    // beside the engines reading the same bytes from the cache.
    std::vector<std::future<std::string>> digests;
    for (const std::string& path : paths) {
        digests.push_back(std::async(std::launch::async, fileSha256, path));
    }
    // Each rail on an engine of its own and a core of its own.
    const auto analyseRail = [&](std::size_t index) {
        Collector collector;
        collector.pair = pair;
        collector.forward = &serialised;
        collector.railIndex = index;
        RailResult& rail = pair->rails[index];
        rail.path = paths[index];
        collector.rail = &rail;
        KestovaHostWindow window{&Collector::deliver, &collector};
        const KestovaArrayBuffers room{&Collector::provide, &collector};
        // 3#'s place is the box's own: the right box's for a right rail.
        const std::optional<double> offset =
            recording::sideOfRecording(rail.path) == recording::RailSide::Right
                ? inversion_.rightSensor3OffsetMm
                : inversion_.leftSensor3OffsetMm;
        const KestovaOptions options{inversion_.inversion,
                                     offset.value_or(std::numeric_limits<double>::quiet_NaN())};
        KestovaEngine* engine = engines_[index].get();
        rail.result = engine != nullptr ? KestovaAnalyseInto(engine, &window, rail.path.c_str(),
                                                             thresholds.data(), &options, &room)
                                        : KESTOVA_OUT_OF_MEMORY;
        // The pair holds its arrays: the engine keeps only what it prepared
        // for the length, not its working arrays.
        KestovaReleaseArrays(engine);
    };
    forEachRailAtOnce(paths.size(), analyseRail);
    for (std::size_t i = 0; i < digests.size(); ++i) {
        pair->rails[i].sha256 = digests[i].get();
    }
    return pair;
}

SharedWaveform PairAnalysis::waveformOf(const std::shared_ptr<const PairResult>& pair,
                                        std::size_t rail, std::uintptr_t code) {
    if (!pair || rail >= pair->rails.size()) {
        return {};
    }
    const RailResult& result = pair->rails[rail];
    const RailArray* values = nullptr;
    if (code == KESTOVA_CODE_PROFILE) {
        values = &result.profile;
    } else if (code >= KESTOVA_CODE_BAND_30_100 && code <= KESTOVA_CODE_BAND_1000_3000) {
        values = &result.bands[code - KESTOVA_CODE_BAND_30_100];
    } else {
        return {};
    }
    // Shares that own the whole result and point at one of its arrays.
    return {std::shared_ptr<const RailArray>(pair, values),
            std::shared_ptr<const std::vector<double>>(pair, &result.distances)};
}

}  // namespace sundrel::analysis
