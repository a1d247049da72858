#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "assessment/band_acceptance.h"
#include "assessment/rail_assessment.h"
#include "kestova/kestova.h"

namespace kestova::cli {

// Prints the messages of one Analyse call as they arrive: JSON Lines, or a
// readable summary once the file is done. With acceptance settings, also the
// judgement of the rail once the file is done: each band's acceptance and
// the stretches to grind.
class MessagePrinter {
public:
    MessagePrinter(std::FILE* out, bool json, bool arrays,
                   std::optional<sundrel::assessment::AcceptanceSettings> assess = std::nullopt)
        : out_(out), json_(json), arrays_(arrays), assess_(assess) {}

    void beginFile(const std::string& path);
    void onMessage(const PanelMessage& message, intptr_t lparam);
    void endFile(const std::string& path, int result);

private:
    void printJson(const PanelMessage& message, intptr_t lparam);
    void collect(const PanelMessage& message, intptr_t lparam);
    void keepSignals(const PanelMessage& message, intptr_t lparam);
    void printSummary(const std::string& path, int result);
    void printAssessment();
    void printAssessmentJson(const sundrel::assessment::RailAssessment& judged, bool passes);
    void printAssessmentText(const sundrel::assessment::RailAssessment& judged, bool passes);

    std::FILE* out_;
    bool json_;
    bool arrays_;

    // What the summary needs, copied while each message is handled.
    bool haveInfo_ = false;
    AnalysisInfoBlock info_{};
    intptr_t side_ = 0;
    std::size_t samples_ = 0;
    bool haveInversion_ = false;
    KestovaInversionInfo inversion_{};
    std::vector<double> ratios_;
    std::vector<SectionRecord> sections_;

    // What the judgement reads, copied while the engine sends it.
    std::optional<sundrel::assessment::AcceptanceSettings> assess_;
    std::vector<double> distances_;
    std::vector<double> profile_;
    std::array<std::vector<double>, 4> bands_;
    std::vector<std::string> sectionRanges_;
};

}  // namespace kestova::cli
