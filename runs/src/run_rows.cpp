/*
 * Rebuilds a stored run from its database rows and checks that the result holds only plausible
 * numbers. runFromRows reads the run row, then the file rows that create the rails, then the
 * section, spectrum and profile rows, in that order: each later step looks up rails made from the
 * file rows, and the spectrum step depends on the section counts the section step sets. The first
 * refusal stops the chain and is reported after "运行 <id>". A run that reads through is then
 * checked by runProblem, whose message follows "运行 <id>：". acceptanceText and acceptanceOfText
 * write and read the acceptance settings as one space-separated text.
 */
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

// NaN and infinities fail before the range test, and both bounds are inclusive.
bool within(double value, double low, double high) {
    return std::isfinite(value) && value >= low && value <= high;
}

// Ten significant digits at most, so 0.1 prints as "0.1" and 12345678901 as "1.23456789e+10".
std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

// Any side other than Left is named the right rail; where a side comes from a row, isRail is
// checked first.
std::string railText(RailSide side) {
    return side == RailSide::Left ? "左轨" : "右轨";
}

// Bands without a level are skipped; only the first present level outside ±kLargestLevelDb is
// reported.
std::optional<std::string> levelsProblem(
    const std::array<std::optional<double>, assessment::kRoughnessBandCount>& levels) {
    for (const std::optional<double>& level : levels) {
        if (level && !within(*level, -kLargestLevelDb, kLargestLevelDb)) {
            return "粗糙度级 " + number(*level) + " dB 无效";
        }
    }
    return std::nullopt;
}

// Checks run in a fixed order and only the first problem is returned, prefixed with the rail's
// name. The grind length may reach twice kFarthestPositionM, the whole span from
// −kFarthestPositionM to +kFarthestPositionM.
std::optional<std::string> railProblem(const StoredRail& rail) {
    const std::string which = railText(rail.side);
    if (!within(rail.grindLengthM, 0, 2 * kFarthestPositionM)) {
        return which + "的打磨长度 " + number(rail.grindLengthM) + " m 无效";
    }
    // The section count is capped before the loop walks the sections.
    if (rail.sections.size() > static_cast<std::size_t>(kMostSectionsPerRail)) {
        return which + "的区段过多（" + std::to_string(rail.sections.size()) + "）";
    }
    for (std::size_t s = 0; s < rail.sections.size(); ++s) {
        const StoredSection& section = rail.sections[s];
        const std::string where = which + "第 " + std::to_string(s + 1) + " 区段";
        // Each end is checked on its own; their order is not.
        if (!isPlausiblePosition(section.startM) || !isPlausiblePosition(section.endM)) {
            return where + "的公里标（" + number(section.startM) + "、" + number(section.endM) +
                   " m）不是有限的数或超出 ±10000 km";
        }
        for (const StoredBand& band : section.bands) {
            // The window share is optional and is checked only when present; shares may exceed 100
            // by the float slack in kLargestPercent.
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
    // The step may be negative, so a profile can run toward lower positions.
    if (!isPlausiblePosition(rail.firstM) ||
        !within(rail.stepM, -kLargestMetresPerFrame, kLargestMetresPerFrame)) {
        return which + "的轮廓位置（起点 " + number(rail.firstM) + " m，间距 " +
               number(rail.stepM) + " m）无效";
    }
    // The last sample sits at firstM + (n − 1) × stepM; for example, 1000 m, 0.5 m and 2001
    // samples end at 2000 m. An empty profile is skipped so that size() − 1 is never taken on
    // zero.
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

// Takes the raw row number so it can be tested before any cast to RailSide.
bool isRail(std::int64_t rail) {
    return rail == static_cast<std::int64_t>(RailSide::Left) ||
           rail == static_cast<std::int64_t>(RailSide::Right);
}

}  // namespace

bool isPlausiblePosition(double positionM) {
    return within(positionM, -kFarthestPositionM, kFarthestPositionM);
}

// Writes four pairs of window and limit, with the digit counts 3 and 6 passed to core::fixedText,
// then the share, the statistic's word and the preset's number. acceptanceOfText reads these back
// in the same order.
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
    // from_chars skips no spaces itself, so leading spaces are skipped by hand. A field that fails
    // to parse, or any number outside [0, 1e9] (including "nan" or "inf"), refuses the whole text.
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
    // If only spaces remain, find_first_not_of gives npos and the erase clears rest, so the
    // statistic and preset keep the WindowRange preset's values.
    rest.erase(0, rest.find_first_not_of(' '));
    if (!rest.empty()) {
        const std::size_t space = rest.find(' ');
        const auto statistic = assessment::statisticOfWord(rest.substr(0, space));
        int preset = -1;
        // A known word must be followed by a space and one integer from 0 to 3, with only digits
        // and spaces after the word. For example, "<word> 2" passes, "<word> 2x" and "<word> -1"
        // fail on the character test, and a word alone fails because no space follows it.
        if (!statistic || space == std::string::npos ||
            std::sscanf(rest.c_str() + space, " %d", &preset) != 1 || preset < 0 || preset > 3 ||
            rest.find_first_not_of("0123456789 ", space) != std::string::npos) {
            return std::nullopt;
        }
        a.statistic = *statistic;
        a.preset = static_cast<assessment::AcceptancePreset>(preset);
    }
    // The nine numbers interleave: even indices are windows, odd ones are limits, and index 8 is
    // the share.
    for (std::size_t band = 0; band < 4; ++band) {
        a.windowMm[band] = values[2 * band];
        a.limitMm[band] = values[2 * band + 1];
    }
    a.allowedSharePercent = values[8];
    return a;
}

// Checks run in a fixed order and only the first problem is returned. The acceptance bound of 1e9
// is the same one acceptanceOfText applies while parsing.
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
    // With at most two rails, comparing each later rail with the first is enough to catch a side
    // that appears twice.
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

namespace {

// Each step below reads one kind of row into the run; what is wrong with
// them, said after "运行 <id>", or nothing.
using Refusal = std::optional<std::string>;

// The rail of a row's number; none for a number that is no rail or a rail
// without its file.
StoredRail* railOf(StoredRun& run, std::int64_t side) {
    if (!isRail(side)) {
        return nullptr;
    }
    for (StoredRail& rail : run.rails) {
        if (rail.side == static_cast<RailSide>(side)) {
            return &rail;
        }
    }
    return nullptr;
}

// Fields are copied before the checks, so a refused run is left half filled; runFromRows then
// discards it. The direction must be exactly 0 or 1.
Refusal readRunRow(const RunRow& row, StoredRun& run) {
    run.identity = row.identity;
    run.startTime = row.startTime;
    run.line = row.line;
    run.department = row.department;
    run.staff = row.staff;
    if (row.forward != 0 && row.forward != 1) {
        return "的方向无效";
    }
    run.forward = row.forward == 1;
    run.startM = row.startM;
    run.endM = row.endM;
    run.metresPerFrame = row.metresPerFrame;
    run.limitsMm = row.limitsMm;
    run.analysedAt = row.analysedAt;
    const std::optional<assessment::AcceptanceSettings> acceptance =
        acceptanceOfText(row.acceptance);
    if (!acceptance) {
        return "的验收设置无法读取";
    }
    run.acceptance = *acceptance;
    return std::nullopt;
}

// Each rail once, left before right.
Refusal readFileRows(const std::vector<FileRow>& files, StoredRun& run) {
    for (const FileRow& file : files) {
        if (!isRail(file.rail)) {
            return "的钢轨编号无效（" + std::to_string(file.rail) + "）";
        }
        const auto side = static_cast<RailSide>(file.rail);
        if (run.rail(side) != nullptr) {
            return "的" + railText(side) + "出现两次";
        }
        StoredRail& rail = run.rails.emplace_back();
        rail.side = side;
        rail.path = file.path;
        rail.sha256 = file.sha256;
        rail.grindLengthM = file.grindLengthM;
        // An empty inversion is kept as it is; any other value must be one of the three named
        // methods.
        if (!file.inversion.empty() && file.inversion != "four-sensor" &&
            file.inversion != "three-sensor" && file.inversion != "three-sensor-noise") {
            return "的廓形反演方式无法识别";
        }
        rail.inversion = file.inversion;
    }
    // Sorting after all rows are added puts the rails in side order, whatever order the rows came
    // in.
    std::sort(run.rails.begin(), run.rails.end(),
              [](const StoredRail& a, const StoredRail& b) { return a.side < b.side; });
    return std::nullopt;
}

// The sections of each rail count 0, 1, ... n - 1: n is at most the rows
// there are (a gap would need more) before anything is sized by it.
Refusal sizeSections(const std::vector<SectionRow>& rows, StoredRun& run) {
    // Both arrays are indexed by the row's rail number.
    std::array<std::int64_t, 3> sectionCount{};
    std::array<std::size_t, 3> sectionRows{};
    for (const SectionRow& section : rows) {
        if (railOf(run, section.rail) == nullptr) {
            return "有钢轨 " + std::to_string(section.rail) + " 的区段，却无其文件";
        }
        // Bands run from 0 to 3, matching the one bit per band that readSectionRows keeps in a
        // byte.
        if (section.section < 0 || section.section >= kMostSectionsPerRail || section.band < 0 ||
            section.band > 3) {
            return "的区段编号 " + std::to_string(section.section) + "、波段 " +
                   std::to_string(section.band) + " 超出范围";
        }
        const auto r = static_cast<std::size_t>(section.rail);
        // n is the highest section number plus one. For example, rows for sections 0 and 2 with
        // four bands each give n = 3 and 8 rows, which passes here; section 1's empty mask is
        // caught later. A single row for section 999 gives n = 1000 against 1 row and is refused
        // before anything is resized.
        sectionCount[r] = std::max(sectionCount[r], section.section + 1);
        ++sectionRows[r];
    }
    for (StoredRail& rail : run.rails) {
        const auto r = static_cast<std::size_t>(rail.side);
        if (static_cast<std::size_t>(sectionCount[r]) > sectionRows[r]) {
            return "的" + railText(rail.side) + "区段编号不连续";
        }
        rail.sections.resize(static_cast<std::size_t>(sectionCount[r]));
    }
    return std::nullopt;
}

// Every band of every section once, the bands of a section at one place.
Refusal readSectionRows(const std::vector<SectionRow>& rows, StoredRun& run) {
    // sizeSections must run first: it validates the rail, section and band, so the dereferenced
    // railOf, the bandsSeen[r][s] lookup and the 1u << band shift below all stay in range.
    if (Refusal wrong = sizeSections(rows, run)) {
        return wrong;
    }
    std::array<std::vector<std::uint8_t>, 3> bandsSeen;  // a bit per band of each section
    for (const StoredRail& rail : run.rails) {
        bandsSeen[static_cast<std::size_t>(rail.side)].assign(rail.sections.size(), 0);
    }
    for (const SectionRow& row : rows) {
        StoredRail& rail = *railOf(run, row.rail);
        const auto r = static_cast<std::size_t>(row.rail);
        const auto s = static_cast<std::size_t>(row.section);
        const auto bit = static_cast<std::uint8_t>(1u << row.band);
        if ((bandsSeen[r][s] & bit) != 0) {
            return "的区段 " + std::to_string(s) + " 波段 " + std::to_string(row.band) +
                   " 出现两次";
        }
        bandsSeen[r][s] |= bit;
        StoredSection& section = rail.sections[s];
        // The first band read sets the section's range and positions, and each later band must
        // match them exactly. Because the test is !(a == b), a NaN position is refused here as
        // inconsistent.
        if (bandsSeen[r][s] != bit &&
            (section.range != row.range || !(section.startM == row.startM) ||
             !(section.endM == row.endM))) {
            return "的区段 " + std::to_string(s) + " 各波段的位置不一致";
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
        // A section whose mask is still zero had no row at all, which means its number was
        // skipped.
        if (std::find(bandsSeen[r].begin(), bandsSeen[r].end(), 0) != bandsSeen[r].end()) {
            return "的" + railText(rail.side) + "区段编号不连续";
        }
    }
    return std::nullopt;
}

// The rail's levels (section -1) and each section's, each once.
Refusal readSpectrumRows(const std::vector<SpectrumRow>& rows, StoredRun& run) {
    // Slot 0 holds the rail's own levels (section −1) and slot s + 1 holds section s, so section 2
    // uses slot 3. The sizes come from the sections readSectionRows set, so this step must run
    // after it.
    std::array<std::vector<bool>, 3> levelsSeen;  // the rail's first, then each section's
    for (const StoredRail& rail : run.rails) {
        levelsSeen[static_cast<std::size_t>(rail.side)].assign(rail.sections.size() + 1, false);
    }
    for (const SpectrumRow& row : rows) {
        StoredRail* rail = railOf(run, row.rail);
        if (rail == nullptr) {
            return "有钢轨 " + std::to_string(row.rail) + " 的粗糙度谱，却无其文件";
        }
        // The range is checked before the slot and the section are indexed.
        if (row.section < -1 || row.section >= static_cast<std::int64_t>(rail->sections.size())) {
            return "的粗糙度谱区段 " + std::to_string(row.section) + " 超出范围";
        }
        std::vector<bool>& seen = levelsSeen[static_cast<std::size_t>(row.rail)];
        const auto at = static_cast<std::size_t>(row.section + 1);
        if (seen[at]) {
            return "的粗糙度谱区段 " + std::to_string(row.section) + " 出现两次";
        }
        seen[at] = true;
        (row.section < 0 ? rail->runLevelDb
                         : rail->sections[static_cast<std::size_t>(row.section)].levelDb) =
            row.levelDb;
    }
    return std::nullopt;
}

// At most one profile per rail, a whole number of float samples.
Refusal readProfileRows(const std::vector<ProfileRow>& rows, StoredRun& run) {
    std::array<bool, 3> profileSeen{};
    for (const ProfileRow& row : rows) {
        StoredRail* rail = railOf(run, row.rail);
        if (rail == nullptr) {
            return "有钢轨 " + std::to_string(row.rail) + " 的轮廓，却无其文件";
        }
        if (profileSeen[static_cast<std::size_t>(row.rail)]) {
            return "的" + railText(rail->side) + "轮廓出现两次";
        }
        profileSeen[static_cast<std::size_t>(row.rail)] = true;
        // The byte count must be a multiple of sizeof(float): with 4-byte floats, 12 bytes give 3
        // samples and 10 bytes are refused.
        if (row.samples.size() % sizeof(float) != 0) {
            return "的" + railText(rail->side) + "轮廓长 " + std::to_string(row.samples.size()) +
                   " 字节，不是整数个采样";
        }
        rail->firstM = row.firstM;
        rail->stepM = row.stepM;
        rail->profileMm.resize(row.samples.size() / sizeof(float));
        if (!row.samples.empty()) {  // an empty vector's data() may be null
            // Copies the raw bytes, so the samples are read in the machine's own float layout.
            std::memcpy(rail->profileMm.data(), row.samples.data(), row.samples.size());
        }
    }
    return std::nullopt;
}

}  // namespace

// problem is written only on failure. Each step's message begins with "的" or "有" and is joined to
// "运行 <id>" by a space.
std::optional<StoredRun> runFromRows(const RunRows& rows, std::string& problem) {
    StoredRun run;
    run.id = rows.id;
    Refusal wrong = readRunRow(rows.run, run);
    if (!wrong) {
        wrong = readFileRows(rows.files, run);
    }
    if (!wrong) {
        wrong = readSectionRows(rows.sections, run);
    }
    if (!wrong) {
        wrong = readSpectrumRows(rows.spectra, run);
    }
    if (!wrong) {
        wrong = readProfileRows(rows.profiles, run);
    }
    if (wrong) {
        problem = "运行 " + std::to_string(rows.id) + " " + *wrong;
        return std::nullopt;
    }
    // Reading checks only structure; this pass checks that every number is finite and in range.
    if (const std::optional<std::string> inconsistent = runProblem(run)) {
        problem = "运行 " + std::to_string(rows.id) + "：" + *inconsistent;
        return std::nullopt;
    }
    return run;
}

}  // namespace sundrel::runs
