#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/analysis_rules.h"
#include "analysis/rail_array.h"
#include "chainage/chainage_table.h"
#include "chainage/run_correction.h"
#include "chainage/sample_positions.h"
#include "kestova/kestova.h"
#include "recording/record_sections.h"
#include "recording/sensor_frame.h"

namespace sundrel::analysis {

// Everything the engine said about one rail's file, owned: nothing points
// into the engine's memory (the engine writes the arrays into the rail's).
struct RailResult {
    std::string path;
    std::string sha256;  // of the file's bytes, hex, found while the engine ran; empty: unreadable
    int result = KESTOVA_OK;                               // what Analyse returned
    recording::RailSide side = recording::RailSide::None;  // of the arrays; None before code 12
    bool hasInfo = false;                                  // code 13 came
    AnalysisInfoBlock info{};
    std::vector<double> distances;                  // m, km-post position of each sample
    RailArray profile;                              // mm, code 12
    std::array<RailArray, 4> bands;                 // mm, codes 14-17: 30-100 ... 1000-3000 mm
    std::array<double, 4> exceedRatios{};           // percent of the run, code 18
    std::vector<SectionRecord> sections;            // code 19, one per 100 m section
    std::optional<KestovaInversionInfo> inversion;  // code 20: how the profile was made
    // The samples of each section where the rail was placed anew by its
    // km-posts (placePair); empty: as the engine cut them.
    std::vector<recording::SampleSpan> sectionSpans;
    // Where its header placed it, kept when it was placed anew, so that it
    // can be placed again by another correction or as recorded.
    std::optional<chainage::RecordedRun> recorded;

    bool analysed() const { return result == KESTOVA_OK; }
    // The samples of each of `sections`.
    std::vector<recording::SampleSpan> spans() const;
    // The rail as the program keeps it while it is shown: the same, its
    // profile and bands as floats (half their memory; the distances as they
    // are). Judged before, on the engine's values.
    RailResult narrowedCopy() const;
};

// One recording of a run joined from the pieces of one night (joinPairs).
struct JoinedPiece {
    std::string path;       // its chosen file
    std::string startTime;  // "YYYYMMDDhhmmss", its header's
    double fromM = 0;       // line metres of its first and last sample kept
    double toM = 0;
    double shiftM = 0;     // added to its km-posts to meet the pieces before it
    bool aligned = false;  // the shift was found by correlation in the overlap
};

// A stretch no piece of a joined run covers, line metres in the run's order.
struct JoinGap {
    double fromM = 0;
    double toM = 0;
};

// The analysis of a recording pair: the chosen file first, then the other
// rail's file when it was found.
struct PairResult {
    Thresholds thresholds{};
    RailFiles files;
    std::vector<RailResult> rails;  // in the order they were analysed
    // How its samples were placed (placePair): the km-post correction in
    // force, which corrects nothing when none is, and its line's chainage.
    chainage::RunCorrection correction;
    chainage::ChainageTable chainage;
    // A run joined from the pieces of one night: its pieces in the order
    // recorded and the gaps between them; empty for one recording.
    std::vector<JoinedPiece> pieces;
    std::vector<JoinGap> gaps;

    bool joined() const { return !pieces.empty(); }

    // The rail of `side` among the files analysed; null when none was.
    const RailResult* rail(recording::RailSide side) const;
    // The file information of the last file that sent one: what the report
    // shows. Zero-filled when none did.
    AnalysisInfoBlock lastInfo() const;
    // Each rail's narrowedCopy.
    PairResult narrowedCopy() const;
};

// How the profiles are reconstructed: from all four sensors unless told
// otherwise, each box's 3# where it was kept (none: measured from the
// recording).
struct InversionChoice {
    std::int32_t inversion = KESTOVA_INVERSION_FOUR_SENSOR;
    std::optional<double> leftSensor3OffsetMm;
    std::optional<double> rightSensor3OffsetMm;
};

// Where a rail's analysis found its box's 3#, when it measured it there.
std::optional<double> measuredSensor3Offset(const RailResult& rail);

// One array of an analysed rail and its distances, shared with the pair's
// result that holds them: a view draws them without a copy, and they live
// as long as the pair's result or a view holds them.
struct SharedWaveform {
    std::shared_ptr<const RailArray> values;               // mm
    std::shared_ptr<const std::vector<double>> distances;  // m
};

// Runs the engine over a recording pair and collects what it sends. Each
// object has an engine of its own per rail, which keeps what it prepared
// for one record length from call to call (keep the object for pair after
// pair); the two rails are analysed at once, on two threads, and separate
// objects analyse at once on separate threads.
class PairAnalysis {
public:
    PairAnalysis();
    ~PairAnalysis();
    PairAnalysis(PairAnalysis&&) noexcept;
    PairAnalysis& operator=(PairAnalysis&&) noexcept;

    // Each engine message after it was collected, in the order the rail's
    // engine sent it (the windows forward it to their views); the two rails'
    // messages come one at a time, interleaved. Valid during the call.
    using Forward = std::function<void(const PanelMessage& message, std::intptr_t lparam)>;

    // How the pairs that follow are inverted.
    void setInversion(const InversionChoice& choice);

    PairResult analyse(const std::string& chosen, const Thresholds& thresholds,
                       const Forward& forward = {});

    // Each engine message after it was collected, with the pair's result so
    // far (its arrays stay where they are once collected) and the index of
    // the rail the message is about.
    using SharedForward =
        std::function<void(const PanelMessage& message, std::intptr_t lparam,
                           const std::shared_ptr<const PairResult>& pair, std::size_t rail)>;
    // The same, the result shared: the caller can hand its arrays on.
    std::shared_ptr<const PairResult> analyseShared(const std::string& chosen,
                                                    const Thresholds& thresholds,
                                                    const SharedForward& forward);

    // The array that a message of the engine's (codes 12, 14-17) carried,
    // as collected in `pair`'s rail, with the rail's distances; empty for
    // other codes.
    static SharedWaveform waveformOf(const std::shared_ptr<const PairResult>& pair,
                                     std::size_t rail, std::uintptr_t code);

private:
    struct EngineDeleter {
        void operator()(KestovaEngine* engine) const;
    };
    // One per rail: the rails of a pair are analysed at once, and each
    // engine keeps what it prepared for its rail (its box's 3# too).
    std::array<std::unique_ptr<KestovaEngine, EngineDeleter>, 2> engines_;
    InversionChoice inversion_;
};

}  // namespace sundrel::analysis
