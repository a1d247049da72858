#include "runs/run_rows.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "assessment/acceptance_presets.h"
#include "core/number_text.h"

namespace sundrel::runs {
namespace {

using recording::RailSide;

// A share in percent may come out a hair above 100 from float sums.
constexpr double kLargestPercent = 100.000001;

bool within(double value, double low, double high) {
    return std::isfinite(value) && value >= low && value <= high;
}

std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

std::string railText(RailSide side) {
    return side == RailSide::Left ? "左轨" : "右轨";
}

std::optional<std::string> levelsProblem(
    const std::array<std::optional<double>, assessment::kRoughnessBandCount>& levels) {
    for (const std::optional<double>& level : levels) {
        if (level && !within(*level, -kLargestLevelDb, kLargestLevelDb)) {
            return "粗糙度级 " + number(*level) + " dB 无效";
        }
    }
    return std::nullopt;
}

std::optional<std::string> railProblem(const StoredRail& rail) {
    const std::string which = railText(rail.side);
    if (!within(rail.grindLengthM, 0, 2 * kFarthestPositionM)) {
        return which + "的打磨长度 " + number(rail.grindLengthM) + " m 无效";
    }
    if (rail.sections.size() > static_cast<std::size_t>(kMostSectionsPerRail)) {
        return which + "的区段过多（" + std::to_string(rail.sections.size()) + "）";
    }
    for (std::size_t s = 0; s < rail.sections.size(); ++s) {
        const StoredSection& section = rail.sections[s];
        const std::string where = which + "第 " + std::to_string(s + 1) + " 区段";
        if (!isPlausiblePosition(section.startM) || !isPlausiblePosition(section.endM)) {
            return where + "的公里标（" + number(section.startM) + "、" + number(section.endM) +
                   " m）不是有限的数或超出 ±10000 km";
        }
        for (const StoredBand& band : section.bands) {
            if (!within(band.ratioPercent, 0, kLargestPercent) ||
                !within(band.peakToPeakMm, 0, kLargestPeakToPeakMm) ||
                !within(band.windowLargestMm, 0, kLargestPeakToPeakMm) ||
                (band.windowSharePercent &&
                 !within(*band.windowSharePercent, 0, kLargestPercent))) {
                return where + "的超限比或峰峰值无效";
            }
        }
        if (const auto problem = levelsProblem(section.levelDb)) {
            return where + "的" + *problem;
        }
    }
    if (const auto problem = levelsProblem(rail.runLevelDb)) {
        return which + "的" + *problem;
    }
    if (!isPlausiblePosition(rail.firstM) ||
        !within(rail.stepM, -kLargestMetresPerFrame, kLargestMetresPerFrame)) {
        return which + "的轮廓位置（起点 " + number(rail.firstM) + " m，间距 " +
               number(rail.stepM) + " m）无效";
    }
    if (!rail.profileMm.empty() &&
        !isPlausiblePosition(rail.firstM +
                             static_cast<double>(rail.profileMm.size() - 1) * rail.stepM)) {
        return which + "的轮廓超出 ±10000 km";
    }
    if (!std::all_of(rail.profileMm.begin(), rail.profileMm.end(),
                     [](float v) { return std::isfinite(v); })) {
        return which + "的轮廓含有不是有限数的值";
    }
    return std::nullopt;
}

bool isRail(std::int64_t rail) {
    return rail == static_cast<std::int64_t>(RailSide::Left) ||
           rail == static_cast<std::int64_t>(RailSide::Right);
}

}  // namespace

bool isPlausiblePosition(double positionM) {
    return within(positionM, -kFarthestPositionM, kFarthestPositionM);
}

std::string acceptanceText(const assessment::AcceptanceSettings& a) {
    std::string text;
    for (std::size_t band = 0; band < 4; ++band) {
        text +=
            core::fixedText(a.windowMm[band], 3) + " " + core::fixedText(a.limitMm[band], 6) + " ";
    }
    return text + core::fixedText(a.allowedSharePercent, 3) + " " +
           assessment::statisticWord(a.statistic) + " " +
           std::to_string(static_cast<int>(a.preset));
}

std::optional<assessment::AcceptanceSettings> acceptanceOfText(const std::string& text) {
    // A run stored before the statistic was kept was judged by the
    // window's range; one stored before the acceptance was, by the
    // defaults of its day.
    assessment::AcceptanceSettings a =
        *assessment::presetSettings(assessment::AcceptancePreset::WindowRange);
    if (text.empty()) {
        return a;
    }
    std::array<double, 9> values{};
    const char* at = text.data();
    const char* const end = text.data() + text.size();
    for (double& value : values) {
        while (at < end && *at == ' ') {
            ++at;
        }
        const auto [next, ec] = std::from_chars(at, end, value);
        if (ec != std::errc() || !within(value, 0, 1e9)) {
            return std::nullopt;
        }
        at = next;
    }
    // Then the statistic and the preset.
    std::string rest(at, end);
    rest.erase(0, rest.find_first_not_of(' '));
    if (!rest.empty()) {
        const std::size_t space = rest.find(' ');
        const auto statistic = assessment::statisticOfWord(rest.substr(0, space));
        int preset = -1;
        if (!statistic || space == std::string::npos ||
            std::sscanf(rest.c_str() + space, " %d", &preset) != 1 || preset < 0 || preset > 3 ||
            rest.find_first_not_of("0123456789 ", space) != std::string::npos) {
            return std::nullopt;
        }
        a.statistic = *statistic;
        a.preset = static_cast<assessment::AcceptancePreset>(preset);
    }
    for (std::size_t band = 0; band < 4; ++band) {
        a.windowMm[band] = values[2 * band];
        a.limitMm[band] = values[2 * band + 1];
    }
    a.allowedSharePercent = values[8];
    return a;
}

std::optional<std::string> runProblem(const StoredRun& run) {
    if (!isPlausiblePosition(run.startM) || !isPlausiblePosition(run.endM)) {
        return "公里标范围（" + number(run.startM) + " → " + number(run.endM) +
               " m）不是有限的数或超出 ±10000 km";
    }
    if (!within(run.metresPerFrame, 0, kLargestMetresPerFrame)) {
        return "每帧距离 " + number(run.metresPerFrame) + " m 无效";
    }
    for (const double limit : run.limitsMm) {
        if (!within(limit, 0, kLargestPeakToPeakMm)) {
            return "限值 " + number(limit) + " mm 无效";
        }
    }
    for (std::size_t band = 0; band < 4; ++band) {
        if (!within(run.acceptance.windowMm[band], 0, 1e9) ||
            !within(run.acceptance.limitMm[band], 0, 1e9)) {
            return "验收设置无效";
        }
    }
    if (!within(run.acceptance.allowedSharePercent, 0, 1e9)) {
        return "验收设置无效";
    }
    if (run.rails.size() > 2) {
        return "钢轨多于两条";
    }
    for (std::size_t r = 0; r < run.rails.size(); ++r) {
        const RailSide side = run.rails[r].side;
        if (!isRail(static_cast<std::int64_t>(side))) {
            return "钢轨编号无效";
        }
        if (r > 0 && run.rails[0].side == side) {
            return railText(side) + "出现两次";
        }
        if (const auto problem = railProblem(run.rails[r])) {
            return problem;
        }
    }
    return std::nullopt;
}

std::optional<StoredRun> runFromRows(const RunRows& rows, std::string& problem) {
    const auto refuse = [&](std::string what) -> std::optional<StoredRun> {
        problem = "运行 " + std::to_string(rows.id) + " " + what;
        return std::nullopt;
    };
    const RunRow& runRow = rows.run;
    StoredRun run;
    run.id = rows.id;
    run.identity = runRow.identity;
    run.startTime = runRow.startTime;
    run.line = runRow.line;
    run.department = runRow.department;
    run.staff = runRow.staff;
    if (runRow.forward != 0 && runRow.forward != 1) {
        return refuse("的方向无效");
    }
    run.forward = runRow.forward == 1;
    run.startM = runRow.startM;
    run.endM = runRow.endM;
    run.metresPerFrame = runRow.metresPerFrame;
    run.limitsMm = runRow.limitsMm;
    run.analysedAt = runRow.analysedAt;
    const std::optional<assessment::AcceptanceSettings> acceptance =
        acceptanceOfText(runRow.acceptance);
    if (!acceptance) {
        return refuse("的验收设置无法读取");
    }
    run.acceptance = *acceptance;

    // Each rail once, left before right.
    for (const FileRow& file : rows.files) {
        if (!isRail(file.rail)) {
            return refuse("的钢轨编号无效（" + std::to_string(file.rail) + "）");
        }
        const auto side = static_cast<RailSide>(file.rail);
        if (run.rail(side) != nullptr) {
            return refuse("的" + railText(side) + "出现两次");
        }
        StoredRail& rail = run.rails.emplace_back();
        rail.side = side;
        rail.path = file.path;
        rail.sha256 = file.sha256;
        rail.grindLengthM = file.grindLengthM;
        if (!file.inversion.empty() && file.inversion != "four-sensor" &&
            file.inversion != "three-sensor" && file.inversion != "three-sensor-noise") {
            return refuse("的廓形反演方式无法识别");
        }
        rail.inversion = file.inversion;
    }
    std::sort(run.rails.begin(), run.rails.end(),
              [](const StoredRail& a, const StoredRail& b) { return a.side < b.side; });
    const auto railOf = [&](std::int64_t side) -> StoredRail* {
        if (!isRail(side)) {
            return nullptr;
        }
        for (StoredRail& rail : run.rails) {
            if (rail.side == static_cast<RailSide>(side)) {
                return &rail;
            }
        }
        return nullptr;
    };

    // The sections of each rail count 0, 1, ... n - 1: n is at most the
    // rows there are (a gap would need more) before anything is sized by it.
    std::array<std::int64_t, 3> sectionCount{};
    std::array<std::size_t, 3> sectionRows{};
    for (const SectionRow& section : rows.sections) {
        if (railOf(section.rail) == nullptr) {
            return refuse("有钢轨 " + std::to_string(section.rail) + " 的区段，却无其文件");
        }
        if (section.section < 0 || section.section >= kMostSectionsPerRail || section.band < 0 ||
            section.band > 3) {
            return refuse("的区段编号 " + std::to_string(section.section) + "、波段 " +
                          std::to_string(section.band) + " 超出范围");
        }
        const auto r = static_cast<std::size_t>(section.rail);
        sectionCount[r] = std::max(sectionCount[r], section.section + 1);
        ++sectionRows[r];
    }
    std::array<std::vector<std::uint8_t>, 3> bandsSeen;  // a bit per band of each section
    for (StoredRail& rail : run.rails) {
        const auto r = static_cast<std::size_t>(rail.side);
        if (static_cast<std::size_t>(sectionCount[r]) > sectionRows[r]) {
            return refuse("的" + railText(rail.side) + "区段编号不连续");
        }
        rail.sections.resize(static_cast<std::size_t>(sectionCount[r]));
        bandsSeen[r].assign(rail.sections.size(), 0);
    }
    for (const SectionRow& row : rows.sections) {
        StoredRail& rail = *railOf(row.rail);
        const auto r = static_cast<std::size_t>(row.rail);
        const auto s = static_cast<std::size_t>(row.section);
        const auto bit = static_cast<std::uint8_t>(1u << row.band);
        if ((bandsSeen[r][s] & bit) != 0) {
            return refuse("的区段 " + std::to_string(s) + " 波段 " + std::to_string(row.band) +
                          " 出现两次");
        }
        bandsSeen[r][s] |= bit;
        StoredSection& section = rail.sections[s];
        if (bandsSeen[r][s] != bit &&
            (section.range != row.range || !(section.startM == row.startM) ||
             !(section.endM == row.endM))) {
            return refuse("的区段 " + std::to_string(s) + " 各波段的位置不一致");
        }
        section.range = row.range;
        section.startM = row.startM;
        section.endM = row.endM;
        StoredBand& band = section.bands[static_cast<std::size_t>(row.band)];
        band.ratioPercent = row.ratioPercent;
        band.peakToPeakMm = row.peakToPeakMm;
        band.windowSharePercent = row.windowSharePercent;
        band.windowLargestMm = row.windowLargestMm;
    }
    for (const StoredRail& rail : run.rails) {
        const auto r = static_cast<std::size_t>(rail.side);
        if (std::find(bandsSeen[r].begin(), bandsSeen[r].end(), 0) != bandsSeen[r].end()) {
            return refuse("的" + railText(rail.side) + "区段编号不连续");
        }
    }

    std::array<std::vector<bool>, 3> levelsSeen;  // the rail's (-1) first, then each section's
    for (const StoredRail& rail : run.rails) {
        levelsSeen[static_cast<std::size_t>(rail.side)].assign(rail.sections.size() + 1, false);
    }
    for (const SpectrumRow& row : rows.spectra) {
        StoredRail* rail = railOf(row.rail);
        if (rail == nullptr) {
            return refuse("有钢轨 " + std::to_string(row.rail) + " 的粗糙度谱，却无其文件");
        }
        if (row.section < -1 || row.section >= static_cast<std::int64_t>(rail->sections.size())) {
            return refuse("的粗糙度谱区段 " + std::to_string(row.section) + " 超出范围");
        }
        std::vector<bool>& seen = levelsSeen[static_cast<std::size_t>(row.rail)];
        const auto at = static_cast<std::size_t>(row.section + 1);
        if (seen[at]) {
            return refuse("的粗糙度谱区段 " + std::to_string(row.section) + " 出现两次");
        }
        seen[at] = true;
        (row.section < 0 ? rail->runLevelDb
                         : rail->sections[static_cast<std::size_t>(row.section)].levelDb) =
            row.levelDb;
    }

    std::array<bool, 3> profileSeen{};
    for (const ProfileRow& row : rows.profiles) {
        StoredRail* rail = railOf(row.rail);
        if (rail == nullptr) {
            return refuse("有钢轨 " + std::to_string(row.rail) + " 的轮廓，却无其文件");
        }
        if (profileSeen[static_cast<std::size_t>(row.rail)]) {
            return refuse("的" + railText(rail->side) + "轮廓出现两次");
        }
        profileSeen[static_cast<std::size_t>(row.rail)] = true;
        if (row.samples.size() % sizeof(float) != 0) {
            return refuse("的" + railText(rail->side) + "轮廓长 " +
                          std::to_string(row.samples.size()) + " 字节，不是整数个采样");
        }
        rail->firstM = row.firstM;
        rail->stepM = row.stepM;
        rail->profileMm.resize(row.samples.size() / sizeof(float));
        if (!row.samples.empty()) {  // an empty vector's data() may be null
            std::memcpy(rail->profileMm.data(), row.samples.data(), row.samples.size());
        }
    }
    if (const std::optional<std::string> wrong = runProblem(run)) {
        problem = "运行 " + std::to_string(rows.id) + "：" + *wrong;
        return std::nullopt;
    }
    return run;
}

}  // namespace sundrel::runs
