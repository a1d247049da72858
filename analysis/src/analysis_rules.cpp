/*
 * Rules and text helpers for analysing rail recordings. They pair the chosen file with the other
 * rail's file through a _left or _right word in its name, check the four band thresholds, and
 * format start times, kilometre ranges, directions and band names. railFiles uses counterpartPath
 * to name the partner file, then keeps it only if it exists as a different regular file.
 * otherRailMissingText explains why no partner was found. checkThresholds parses four texts and
 * then applies the same range test as checkThresholdValues.
 */
#include "analysis/analysis_rules.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>

#include "core/number_text.h"
#include "core/profile_helpers.h"
#include "recording/km_post.h"

namespace sundrel::analysis {
namespace {

// The search resumes after the inserted text, so replacing "left" with "right" never matches its
// own output.
std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    std::size_t at = 0;
    while ((at = text.find(from, at)) != std::string::npos) {
        text.replace(at, from.size(), to);
        at += to.size();
    }
    return text;
}

// Only '/' counts as a separator.
std::size_t fileNameStart(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

}  // namespace

// Only the text between the first underscore and the next dot is tested. Then every occurrence in
// the file name is swapped, so left_left.dat becomes right_right.dat, while run_left_x.dat stays
// unchanged.
std::string counterpartPath(const std::string& path) {
    const std::size_t start = fileNameStart(path);
    const std::string name = path.substr(start);
    const std::size_t underscore = name.find('_');
    if (underscore == std::string::npos) {
        return path;
    }
    const std::size_t dot = name.find('.');
    // When the name has no dot, or the first dot comes before the underscore, the word is empty
    // and the path is returned unchanged.
    const std::string word = dot != std::string::npos && dot > underscore
                                 ? name.substr(underscore + 1, dot - underscore - 1)
                                 : std::string();
    if (word == "left") {
        return path.substr(0, start) + replaceAll(name, "left", "right");
    }
    if (word == "right") {
        return path.substr(0, start) + replaceAll(name, "right", "left");
    }
    return path;
}

// Any underscore in the file name, not in the directories, makes the path count as a recording
// name.
bool isRecordingName(const std::string& path) {
    return path.find('_', fileNameStart(path)) != std::string::npos;
}

RailFiles railFiles(const std::string& chosen) {
    namespace fs = std::filesystem;
    RailFiles files{chosen, std::nullopt, {}};
    const std::string other = counterpartPath(chosen);
    std::error_code ignored;
    // A second spelling of the chosen file ("./x" for "x", a link) would
    // draw one rail twice.
    if (other != chosen && fs::is_regular_file(other, ignored) &&
        !fs::equivalent(chosen, other, ignored)) {
        files.other = other;
    } else {
        // missingOther equals chosen when the name has no left/right word; otherRailMissingText
        // relies on that equality to pick its message.
        files.missingOther = other;
    }
    return files;
}

std::string otherRailMissingText(const RailFiles& files) {
    if (files.other) {
        return {};
    }
    if (files.missingOther == files.chosen) {
        return "未找到另一股钢轨的数据文件（文件名中没有 _left 或 _right），只分析了所选文件";
    }
    return "未找到另一股钢轨的数据文件 " + files.missingOther + "，只分析了所选文件";
}

ThresholdCheck checkThresholds(const std::array<std::string, 4>& texts) {
    Thresholds values{};
    for (std::size_t band = 0; band < texts.size(); ++band) {
        values[band] = core::leadingDouble(texts[band]);
    }
    return checkThresholdValues(values);
}

ThresholdCheck checkThresholdValues(const Thresholds& values) {
    ThresholdCheck check;
    for (std::size_t band = 0; band < values.size(); ++band) {
        // The test is negated so that NaN, which fails every comparison, is rejected too; the
        // first bad band is reported and later values stay unfilled.
        if (!(values[band] >= kLowestThreshold && values[band] <= kHighestThreshold)) {
            check.rejectedBand = band;
            return check;
        }
        check.values[band] = values[band];
    }
    return check;
}

const char* thresholdRejectionText(std::size_t band) {
    static constexpr const char* kTexts[4] = {
        "30-100mm波段阈值设置不合理！", "100-300mm波段阈值设置不合理！",
        "300-1000mm波段阈值设置不合理！", "1000-3000mm波段阈值设置不合理！"};
    return band < 4 ? kTexts[band] : "";
}

// The first characters are split 4-2-2, joined by '-'. With 12 digits, 2:2 follows; with 14,
// another :2. A time shorter than digits, or digits below 8, comes back unchanged.
std::string startTimeText(const std::string& startTime, std::size_t digits) {
    if (startTime.size() < digits || digits < 8) {
        return startTime;
    }
    std::string text =
        startTime.substr(0, 4) + "-" + startTime.substr(4, 2) + "-" + startTime.substr(6, 2);
    if (digits >= 12) {
        text += " " + startTime.substr(8, 2) + ":" + startTime.substr(10, 2);
    }
    if (digits >= 14) {
        text += ":" + startTime.substr(12, 2);
    }
    return text;
}

std::string kilometreRangeText(double startMetres, double endMetres) {
    return recording::kmMetreText(recording::kmPostOf(startMetres)) + "--->" +
           recording::kmMetreText(recording::kmPostOf(endMetres));
}

std::string kilometreRangeText(double startMetres, double endMetres,
                               const chainage::ChainageTable& chainage) {
    // Without a chainage table the plain kilometre posts are used; with one, each post's metres
    // are truncated to an integer.
    if (chainage.empty()) {
        return kilometreRangeText(startMetres, endMetres);
    }
    const auto text = [&chainage](double metres) {
        const chainage::Post post = chainage.postAt(metres);
        return recording::kmMetreText({post.km, recording::truncatedInt(post.metres)});
    };
    return text(startMetres) + "--->" + text(endMetres);
}

const char* directionText(bool forward) {
    return forward ? "前进" : "后退";
}

const char* bandName(std::size_t band) {
    static constexpr const char* kNames[4] = {"30-100mm", "100-300mm", "300-1000mm", "1000-3000mm"};
    return band < 4 ? kNames[band] : "";
}

// The threshold is printed with 3 decimals after the band name.
std::string bandThresholdHeader(std::size_t band, double threshold) {
    return std::string(bandName(band)) + "【阈值:" + core::fixedText(threshold, 3) + "mm】";
}

}  // namespace sundrel::analysis
