/*
 * Turns one rail's distance axis and band arrays into fixed-size SectionRecord entries.
 * recordSections splits the distances into sample spans, and judgeSections rates each band of each
 * span against its limit, writing positions as whole-metre text through positionText. Each judged
 * section is then copied into a zeroed record, with its side, and its text fields cut to fit.
 */
#include "peak_evaluation.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "recording/km_post.h"
#include "recording/record_sections.h"
#include "recording/section_judgement.h"

namespace kestova {
namespace {

using sundrel::recording::positionText;
using sundrel::recording::wholeMetre;

// Zeroes the whole field, then copies at most KESTOVA_TEXT_SIZE - 1 bytes, so the text always ends
// in a NUL. Longer text is cut short.
void setText(char (&field)[KESTOVA_TEXT_SIZE], const std::string& text) {
    std::memset(field, 0, sizeof field);
    std::memcpy(field, text.data(), std::min(text.size(), sizeof field - 1));
}

}  // namespace

std::vector<SectionRecord> evaluateSections(
    std::span<const double> distances, const std::array<std::span<const double>, kBandCount>& bands,
    std::int32_t side, const std::array<double, kBandCount>& limits) {
    std::vector<SectionRecord> records;
    // An empty axis returns at once, before any section is cut or judged.
    if (distances.empty()) {
        return records;
    }
    const std::vector<sundrel::recording::SampleSpan> spans =
        sundrel::recording::recordSections(distances);
    const auto judged = sundrel::recording::judgeSections(
        spans, distances, bands, limits,
        [](double metres) { return positionText(wholeMetre(metres)); });
    records.resize(judged.size());
    for (std::size_t s = 0; s < judged.size(); ++s) {
        SectionRecord& record = records[s];
        // Zeroing first leaves padding and any field not set below at zero for the host.
        std::memset(&record, 0, sizeof record);
        setText(record.range, judged[s].range);
        record.side = side;
        for (std::size_t b = 0; b < kBandCount; ++b) {
            record.bands[b].ratio = judged[s].bands[b].ratio;
            record.bands[b].peakToPeak = judged[s].bands[b].peakToPeak;
            setText(record.bands[b].position, judged[s].bands[b].where);
        }
    }
    return records;
}

}  // namespace kestova
