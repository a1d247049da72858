/*
 * Turns a kestova result code into a message for the user, or into no message when the result is
 * KESTOVA_OK. For a file that is too short, the message states the shortest recording in metres.
 * It uses the distance per frame from the file's own header when that value is readable, positive
 * and finite, and otherwise the program's own value.
 */
#include "analysis/analysis_refusal.h"

#include <cmath>
#include <cstdio>

#include "kestova/kestova.h"
#include "recording/raw_file_reader.h"
#include "recording/sensor_frame.h"

namespace sundrel::analysis {
namespace {

// The engine refuses files shorter than ten header records.
constexpr double kShortestFileBytes = 10.0 * sizeof(recording::RawFileHeader);

// The distance per frame the file's header gives, if it has a sound one.
std::optional<double> headerMetresPerFrame(const std::string& path) {
    const std::optional<recording::RawFileLayout> layout = recording::readRawFileLayout(path);
    if (!layout) {
        return std::nullopt;
    }
    // Zero, negative, NaN or infinite header values are rejected, so the program's value is used
    // instead.
    const double metres = layout->header.dEncoder;
    return metres > 0 && std::isfinite(metres) ? std::optional(metres) : std::nullopt;
}

}  // namespace

// The minimum size holds one header and then frames: (10·H − H) / kFrameSize = 9·H / kFrameSize
// frames, rounded up, times the metres per frame.
double shortestRecordingMetres(double metresPerFrame) {
    const double frameCount =
        std::ceil((kShortestFileBytes - sizeof(recording::RawFileHeader)) / recording::kFrameSize);
    return frameCount * metresPerFrame;
}

std::optional<std::string> analyseRefusalText(int result, const std::string& path,
                                              double programMetresPerFrame) {
    // snprintf cuts its output at 159 characters plus the terminator.
    char text[160];
    switch (result) {
        case KESTOVA_OK:
            return std::nullopt;
        case KESTOVA_CANNOT_OPEN:
            return "无法打开文件，未能分析：" + path;
        case KESTOVA_BAD_MAGIC:
            return "不是采集数据文件，未能分析：" + path;
        case KESTOVA_TOO_SHORT: {
            const double metres =
                shortestRecordingMetres(headerMetresPerFrame(path).value_or(programMetresPerFrame));
            std::snprintf(text, sizeof text, "。一个文件至少需要约%.0f米的采集数据。", metres);
            return "文件太短，未能分析：" + path + text;
        }
        case KESTOVA_BAD_LIMIT:
            return "阈值超出0到1mm，未能分析：" + path;
        case KESTOVA_OUT_OF_MEMORY:
            return "内存不足，未能分析：" + path;
        // Codes without their own message show the number, so new engine codes still produce text.
        default:
            std::snprintf(text, sizeof text, "分析失败（代码%d）：", result);
            return text + path;
    }
}

}  // namespace sundrel::analysis
