#include "analysis/pair_analysis.h"

#include <cstring>
#include <future>

#include "analysis/file_digest.h"

namespace sundrel::analysis {
namespace {

// The engine's host while one file is analysed: copies each payload into
// the rail's result, then forwards the message.
struct Collector {
    RailResult* rail = nullptr;
    const PairAnalysis::Forward* forward = nullptr;

    static std::intptr_t deliver(KestovaHostWindow* window, std::uint32_t message,
                                 std::uintptr_t wparam, std::intptr_t lparam) {
        auto* self = static_cast<Collector*>(window->context);
        if (message == KESTOVA_WM_PANEL_MESSAGE && wparam != 0) {
            const auto& record = *reinterpret_cast<const PanelMessage*>(wparam);
            self->collect(record, lparam);
            if (*self->forward) {
                (*self->forward)(record, lparam);
            }
        }
        return 0;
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
                rail->profile.assign(values, values + n);
                rail->distances.assign(axis, axis + n);
                break;
            case KESTOVA_CODE_BAND_30_100:
            case KESTOVA_CODE_BAND_100_300:
            case KESTOVA_CODE_BAND_300_1000:
            case KESTOVA_CODE_BAND_1000_3000:
                rail->bands[record.code - KESTOVA_CODE_BAND_30_100].assign(values, values + n);
                break;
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

AnalysisInfoBlock PairResult::lastInfo() const {
    AnalysisInfoBlock info{};
    for (const RailResult& r : rails) {
        if (r.hasInfo) {
            std::memcpy(&info, &r.info, sizeof info);
        }
    }
    return info;
}

DetailTable PairResult::detailTable() const {
    DetailTable table(thresholds);
    for (const RailResult& r : rails) {
        table.fill(r.sections.data(), r.sections.size());
    }
    return table;
}

void PairAnalysis::EngineDeleter::operator()(KestovaEngine* engine) const {
    KestovaDestroyEngine(engine);
}

PairAnalysis::PairAnalysis() : engine_(KestovaCreateEngine()) {}
PairAnalysis::~PairAnalysis() = default;
PairAnalysis::PairAnalysis(PairAnalysis&&) noexcept = default;
PairAnalysis& PairAnalysis::operator=(PairAnalysis&&) noexcept = default;

PairResult PairAnalysis::analyse(const std::string& chosen, const Thresholds& thresholds,
                                 const Forward& forward) {
    PairResult pair;
    pair.thresholds = thresholds;
    pair.files = railFiles(chosen);
    std::vector<std::string> paths = {chosen};
    if (pair.files.other) {
        // Analysing the chosen file again would draw its rail twice.
        paths.push_back(*pair.files.other);
    }
    pair.rails.reserve(paths.size());
    Collector collector;
    collector.forward = &forward;
    KestovaHostWindow window{&Collector::deliver, &collector};
    // The files' digests (what the run library knows them by) are read on
    // another core while the engine reads the same bytes from the cache.
    std::vector<std::future<std::string>> digests;
    for (const std::string& path : paths) {
        digests.push_back(std::async(std::launch::async, fileSha256, path));
    }
    for (const std::string& path : paths) {
        RailResult& rail = pair.rails.emplace_back();
        rail.path = path;
        collector.rail = &rail;
        rail.result = engine_
                          ? KestovaAnalyseWith(engine_.get(), &window, path.c_str(), thresholds[0],
                                               thresholds[1], thresholds[2], thresholds[3])
                          : KESTOVA_OUT_OF_MEMORY;
    }
    for (std::size_t i = 0; i < digests.size(); ++i) {
        pair.rails[i].sha256 = digests[i].get();
    }
    return pair;
}

}  // namespace sundrel::analysis
