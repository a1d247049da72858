/*
 * Maps the keys of an INI profile onto fields of a packed SettingsRecord through a table of
 * section, name, kind, byte offset and save flag, and reads or writes each field by copying bytes
 * at its offset. SettingsFile::load walks the table, sets each field whose text parses and lies in
 * range, records the names it set in written_ and the rejected texts in problems_, and keeps a
 * snapshot as asLoaded_. save then writes only saved keys with finite values and skips keys that
 * were neither read nor changed since load, so text the program rejected stays in the file. Free
 * functions wrap one-shot loading and saving, strict loading, copying a default file and wording
 * the problems for the user.
 */
#include "core/settings_file.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/profile_helpers.h"
#include "platform/atomic_file.h"
#include "platform/private_profile.h"

namespace sundrel::core {
namespace {

// Section names of the profile; SettingKey points at these constants rather than copying them.
constexpr const char* kPortInfo = "PORT_INFO";
constexpr const char* kDefaultPara = "DEFAULT_PARA";
constexpr const char* kCalibrationPara = "CALIBRATION_PARA";
constexpr const char* kAcceptancePara = "ACCEPTANCE_PARA";
constexpr const char* kLibraryPara = "LIBRARY_PARA";

// Only a distance per frame above this is worth keeping: the wheel and
// encoder check never gives less.
constexpr double kSavedEncoderMinimum = 0.003;

// How a field's bytes are read and written: Int as int32_t, Double as double, Char as one char,
// Text as a char array of kSettingsTextSize bytes.
enum class Kind { Int, Double, Char, Text };

// One key of config.ini and the record field it holds. The record is packed:
// fields are reached by their offset and copied by value, never through
// references or pointers to them.
struct SettingKey {
    const char* section;
    std::string name;
    Kind kind;
    // Byte offset of the field within SettingsRecord.
    std::size_t offset;
    // Whether save writes the key; load reads every key in the table regardless.
    bool saved;
    // Inclusive bounds a number must meet on load; keys without one accept any value that parses.
    std::optional<SettingRange> range = std::nullopt;
};

// Stringizing the member makes the key name equal the field name, so the file key for nBaud is
// nBaud in PORT_INFO.
#define SUNDREL_KEY(section, field, kind, saved)                      \
    SettingKey {                                                      \
        section, #field, kind, offsetof(SettingsRecord, field), saved \
    }

// Sensor is 0-based while key names are 1-based; for the left rail's third sensor slope this is
// offsetof leftEddy plus 2 times sizeof(EddyCalibration) plus offsetof slope.
std::size_t calibrationOffset(bool left, std::size_t sensor, bool slope) {
    return (left ? offsetof(SettingsRecord, leftEddy) : offsetof(SettingsRecord, rightEddy)) +
           sensor * sizeof(recording::EddyCalibration) +
           (slope ? offsetof(recording::EddyCalibration, slope)
                  : offsetof(recording::EddyCalibration, intercept));
}

// Every key in the order of a load; the saved ones are in the order of a save.
const std::vector<SettingKey>& settingKeys() {
    // Built once, on the first call; the table is never changed afterwards.
    static const std::vector<SettingKey> keys = [] {
        std::vector<SettingKey> table = {
            SUNDREL_KEY(kPortInfo, nPortLeft, Kind::Int, true),
            SUNDREL_KEY(kPortInfo, nPortRight, Kind::Int, true),
            SUNDREL_KEY(kPortInfo, nBaud, Kind::Int, true),
            SUNDREL_KEY(kPortInfo, chParity, Kind::Char, true),
            SUNDREL_KEY(kPortInfo, nDatabits, Kind::Int, true),
            SUNDREL_KEY(kPortInfo, nStopbits, Kind::Int, true),
            SUNDREL_KEY(kPortInfo, nCollectionCommand, Kind::Int, true),
            SUNDREL_KEY(kPortInfo, nDataBytesTrigger, Kind::Int, false),
            SUNDREL_KEY(kDefaultPara, nColor, Kind::Int, true),
            SUNDREL_KEY(kDefaultPara, chFilePath, Kind::Text, true),
            SUNDREL_KEY(kDefaultPara, chLineName, Kind::Text, true),
            SUNDREL_KEY(kDefaultPara, chStaffName, Kind::Text, true),
            SUNDREL_KEY(kDefaultPara, chDepartment, Kind::Text, true),
            SUNDREL_KEY(kDefaultPara, nSerialReserveData, Kind::Int, false),
            SUNDREL_KEY(kDefaultPara, dYmin, Kind::Double, false),
            SUNDREL_KEY(kDefaultPara, dYmax, Kind::Double, false),
            SUNDREL_KEY(kDefaultPara, dXmin, Kind::Double, false),
            SUNDREL_KEY(kDefaultPara, dXmax, Kind::Double, false),
            SUNDREL_KEY(kDefaultPara, dTh30_100, Kind::Double, true),
            SUNDREL_KEY(kDefaultPara, dTh100_300, Kind::Double, true),
            SUNDREL_KEY(kDefaultPara, dTh300_1000, Kind::Double, true),
            SUNDREL_KEY(kDefaultPara, dTh1000_3000, Kind::Double, true),
            SUNDREL_KEY(kDefaultPara, nEncoder, Kind::Int, true),
            SUNDREL_KEY(kDefaultPara, dWheelDia, Kind::Double, true),
            SUNDREL_KEY(kDefaultPara, dThLine1, Kind::Double, false),
            SUNDREL_KEY(kDefaultPara, dThLine2, Kind::Double, false),
            SUNDREL_KEY(kCalibrationPara, dEncoder, Kind::Double, true),
            SUNDREL_KEY(kAcceptancePara, dAccWindow30_100, Kind::Double, true),
            SUNDREL_KEY(kAcceptancePara, dAccWindow100_300, Kind::Double, true),
            SUNDREL_KEY(kAcceptancePara, dAccWindow300_1000, Kind::Double, true),
            SUNDREL_KEY(kAcceptancePara, dAccWindow1000_3000, Kind::Double, true),
            SUNDREL_KEY(kAcceptancePara, dAccLimit30_100, Kind::Double, true),
            SUNDREL_KEY(kAcceptancePara, dAccLimit100_300, Kind::Double, true),
            SUNDREL_KEY(kAcceptancePara, dAccLimit300_1000, Kind::Double, true),
            SUNDREL_KEY(kAcceptancePara, dAccLimit1000_3000, Kind::Double, true),
            SUNDREL_KEY(kAcceptancePara, dAccAllowedShare, Kind::Double, true),
            SUNDREL_KEY(kAcceptancePara, nAccStatistic, Kind::Int, true),
            SUNDREL_KEY(kAcceptancePara, nAccPreset, Kind::Int, true),
            SUNDREL_KEY(kLibraryPara, chLibrary, Kind::Text, true),
            SUNDREL_KEY(kCalibrationPara, dLeftSensor3Offset, Kind::Double, true),
            SUNDREL_KEY(kCalibrationPara, dRightSensor3Offset, Kind::Double, true),
        };
        // dLeftEddy1Slope, dLeftEddy1Intercept, ... dRightEddy4Intercept.
        for (const bool left : {true, false}) {
            // Adds 16 keys, left before right, and for each sensor Slope before Intercept.
            for (std::size_t k = 0; k < 4; ++k) {
                const std::string stem =
                    std::string(left ? "dLeftEddy" : "dRightEddy") + std::to_string(k + 1);
                for (const bool slope : {true, false}) {
                    table.push_back({kCalibrationPara, stem + (slope ? "Slope" : "Intercept"),
                                     Kind::Double, calibrationOffset(left, k, slope), true});
                }
            }
        }
        // Ranges are attached by name after the table is built, so each prefix match covers all
        // four bands of that kind.
        for (SettingKey& key : table) {
            if (key.name.starts_with("dAccWindow")) {
                key.range = kAcceptanceWindowRangeMm;
            } else if (key.name.starts_with("dAccLimit")) {
                key.range = kAcceptanceLimitRangeMm;
            } else if (key.name == "dAccAllowedShare") {
                key.range = kAcceptanceShareRange;
            } else if (key.name == "nAccStatistic") {
                key.range = kAcceptanceStatisticRange;
            } else if (key.name == "nAccPreset") {
                key.range = kAcceptancePresetRange;
            } else if (key.name.ends_with("Sensor3Offset")) {
                key.range = kSensor3OffsetRangeMm;
            }
        }
        return table;
    }();
    return keys;
}

#undef SUNDREL_KEY

// The T given must match the key's Kind, or the bytes at the offset are read as the wrong type.
template <typename T>
T fieldValue(const SettingsRecord& settings, std::size_t offset) {
    T value;
    std::memcpy(&value, reinterpret_cast<const char*>(&settings) + offset, sizeof value);
    return value;
}

template <typename T>
void setField(SettingsRecord& settings, std::size_t offset, T value) {
    std::memcpy(reinterpret_cast<char*>(&settings) + offset, &value, sizeof value);
}

// The value of a key as a save writes it.
std::string fileText(const SettingsRecord& settings, const SettingKey& key) {
    // Char writes an empty value for NUL; Text stops at the first NUL or after kSettingsTextSize
    // bytes when the field holds none.
    switch (key.kind) {
        case Kind::Int:
            return std::to_string(fieldValue<std::int32_t>(settings, key.offset));
        case Kind::Double:
            return formatSixDecimals(fieldValue<double>(settings, key.offset));
        case Kind::Char: {
            const char c = fieldValue<char>(settings, key.offset);
            return c == '\0' ? std::string() : std::string(1, c);
        }
        case Kind::Text: {
            const char* field = reinterpret_cast<const char*>(&settings) + key.offset;
            return std::string(field, strnlen(field, kSettingsTextSize));
        }
    }
    return {};
}

// Sets the field of a key from its text in the file; false, leaving the
// field as it was, for a number that is not one or out of the key's range.
bool setFromFile(SettingsRecord& settings, const SettingKey& key, const std::string& text) {
    // The range test is written as a negation, so any value that compares false against both
    // bounds is rejected as well.
    switch (key.kind) {
        case Kind::Int: {
            const std::optional<std::int32_t> value = plainInt(text);
            if (!value || (key.range && !(*value >= key.range->min && *value <= key.range->max))) {
                return false;
            }
            setField(settings, key.offset, *value);
            return true;
        }
        case Kind::Double: {
            const std::optional<double> value = plainDouble(text);
            if (!value || (key.range && !(*value >= key.range->min && *value <= key.range->max))) {
                return false;
            }
            setField(settings, key.offset, *value);
            return true;
        }
        // Only the first character is kept and the rest dropped; an empty text stores NUL. Char
        // and Text never fail, so they never appear among the problems.
        case Kind::Char:
            setField(settings, key.offset, text.empty() ? '\0' : text.front());
            return true;
        case Kind::Text:
            copyText(reinterpret_cast<char*>(&settings) + key.offset, kSettingsTextSize, text);
            return true;
    }
    // Reached only for a Kind value outside the four handled above.
    return true;
}

// "%.6f" without the zeros that say nothing: 20, 0.5.
std::string shortNumberText(double value) {
    // Trimming trailing zeros and then a bare point: 20 gives "20.000000", then "20.", then "20";
    // 0.5 gives "0.5"; 0 gives "0".
    std::string text = formatSixDecimals(value);
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') {
        text.pop_back();
    }
    return text;
}

// Compared by offset, not name, so the test holds whatever the key is called.
bool isEncoder(const SettingKey& key) {
    return key.offset == offsetof(SettingsRecord, dEncoder);
}

}  // namespace

// Copies sizeof block bytes starting at dEncoder, so the block is read from dEncoder and the
// fields laid out after it in the record.
recording::EncoderCalibration encoderCalibrationOf(const SettingsRecord& settings) {
    recording::EncoderCalibration block{};
    std::memcpy(&block, &settings.dEncoder, sizeof block);
    return block;
}

// With an empty path load reads no key and save returns false.
SettingsFile::SettingsFile(std::string path) : path_(std::move(path)) {}

// Sets only the acceptance fields and the two 3# offsets; every other field is left as the caller
// had it. NaN offsets count as not measured, and save skips non-finite doubles, so they stay out
// of the file until set.
void setSettingsDefaults(SettingsRecord& settings) {
    settings.dAccWindow30_100 = kDefaultAcceptanceWindowMm[0];
    settings.dAccWindow100_300 = kDefaultAcceptanceWindowMm[1];
    settings.dAccWindow300_1000 = kDefaultAcceptanceWindowMm[2];
    settings.dAccWindow1000_3000 = kDefaultAcceptanceWindowMm[3];
    settings.dAccLimit30_100 = kDefaultAcceptanceLimitMm[0];
    settings.dAccLimit100_300 = kDefaultAcceptanceLimitMm[1];
    settings.dAccLimit300_1000 = kDefaultAcceptanceLimitMm[2];
    settings.dAccLimit1000_3000 = kDefaultAcceptanceLimitMm[3];
    settings.dAccAllowedShare = kDefaultAcceptanceAllowedShare;
    settings.nAccStatistic =
        static_cast<std::int32_t>(assessment::WindowStatistic::MeanValleyDepth);
    settings.nAccPreset = static_cast<std::int32_t>(assessment::AcceptancePreset::ShippedTable);
    settings.dLeftSensor3Offset = std::numeric_limits<double>::quiet_NaN();
    settings.dRightSensor3Offset = std::numeric_limits<double>::quiet_NaN();
}

// Fields whose key is absent or rejected keep the caller's values, so the caller fills defaults
// first. Returns Success only when nPortLeft was read from the file and is nonzero.
recording::StatusCode SettingsFile::load(SettingsRecord& settings) {
    // Cleared so that a second load on the same object reports only its own keys.
    written_.clear();
    problems_.clear();
    for (const SettingKey& key : settingKeys()) {
        // With no path nothing is read, yet the snapshot and the port defaults below still apply
        // and the result is ConfigurationFileError.
        if (path_.empty()) {
            break;
        }
        const std::optional<std::string> text =
            platform::findProfileString(key.section, key.name, path_);
        if (!text) {
            continue;
        }
        if (setFromFile(settings, key, *text)) {
            written_.insert(key.name);
        } else {
            // Not marked as held, so that a save keeps the text for the
            // user to see and mend, unless the value is set again.
            const bool number =
                key.kind == Kind::Int ? plainInt(*text).has_value() : plainDouble(*text).has_value();
            // A parsable number keeps the key's range, so the message states the bounds; text that
            // does not parse carries none and is reported as not a number. Only Int and Double
            // reach here, since the other kinds always succeed.
            problems_.push_back({key.section, key.name, *text, number ? key.range : std::nullopt});
        }
    }
    // Taken before the port defaults: a port left at 0 then differs from the snapshot once
    // defaulted, so the next save writes the default port.
    asLoaded_ = settings;
    loaded_ = true;
    // Checked before the defaults below overwrite 0.
    const bool portGiven = written_.count("nPortLeft") != 0 && settings.nPortLeft != 0;
    if (settings.nPortLeft == 0) {
        settings.nPortLeft = kDefaultPortLeft;
    }
    if (settings.nPortRight == 0) {
        settings.nPortRight = kDefaultPortRight;
    }
    return portGiven ? recording::StatusCode::Success
                     : recording::StatusCode::ConfigurationFileError;
}

bool SettingsFile::save(const SettingsRecord& settings) {
    if (path_.empty()) {
        return false;
    }
    std::vector<platform::ProfileEntry> entries;
    for (const SettingKey& key : settingKeys()) {
        // The encoder distance is written only above kSavedEncoderMinimum; 0 or NaN is skipped and
        // the file keeps its old value.
        if (!key.saved || (isEncoder(key) && !(settings.dEncoder > kSavedEncoderMinimum))) {
            continue;
        }
        if (key.kind == Kind::Double && !std::isfinite(fieldValue<double>(settings, key.offset))) {
            continue;  // not measured yet
        }
        std::string text = fileText(settings, key);
        // A key absent from the file whose value still equals the snapshot is skipped, so the file
        // does not fill with program defaults; a rejected key is also not in written_, so its bad
        // text stays until the value is changed.
        if (loaded_ && written_.count(key.name) == 0 && text == fileText(asLoaded_, key)) {
            continue;  // the program never knew this key and did not change it
        }
        entries.push_back({key.section, key.name, std::move(text)});
    }
    // Nothing to write leaves the file untouched and counts as success.
    if (entries.empty()) {
        return true;
    }
    if (!platform::writeProfileStrings(entries, path_)) {
        return false;
    }
    // After a successful write these keys count as held, so later saves through this object write
    // them even when unchanged.
    for (const platform::ProfileEntry& entry : entries) {
        written_.insert(entry.key);
    }
    return true;
}

// Copies only when both paths are given and the target does not exist; a failure to check
// existence also returns false. The copy is written through replaceFileAtomically.
bool copyDefaultSettings(const std::string& defaultPath, const std::string& path) {
    std::error_code error;
    if (path.empty() || defaultPath.empty() || std::filesystem::exists(path, error) || error) {
        return false;
    }
    // Reads the default file whole, as bytes.
    std::ifstream in(defaultPath, std::ios::binary);
    const std::string content((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    if (!in.is_open() || in.bad()) {
        return false;
    }
    return platform::replaceFileAtomically(path, content);
}

std::string settingProblemText(const SettingProblem& problem, const std::string& path) {
    const std::string where = std::filesystem::path(path).filename().string() + " 中 [" +
                              problem.section + "] " + problem.key + "=" + problem.value;
    if (problem.range) {
        return where + " 超出范围 " + shortNumberText(problem.range->min) + "～" +
               shortNumberText(problem.range->max);
    }
    return where + " 不是数字（小数点须为半角 .）";
}

// One line per problem, each followed for numeric keys by the value the field holds now, which is
// what load left there from the caller's record.
std::string settingsProblemsText(const SettingsFile& file, const SettingsRecord& settings) {
    std::string text;
    for (const SettingProblem& problem : file.problems()) {
        const auto key = std::find_if(settingKeys().begin(), settingKeys().end(),
                                      [&](const SettingKey& k) { return k.name == problem.key; });
        text += (text.empty() ? "" : "\n") + settingProblemText(problem, file.path());
        if (key != settingKeys().end() && key->kind == Kind::Double) {
            text += "，暂用默认值 " + shortNumberText(fieldValue<double>(settings, key->offset));
        } else if (key != settingKeys().end() && key->kind == Kind::Int) {
            text += "，暂用默认值 " + std::to_string(fieldValue<std::int32_t>(settings, key->offset));
        }
    }
    return text;
}

// Takes the defaults by value and returns the filled copy; only the first problem goes into error.
// The port status of load is ignored.
std::optional<SettingsRecord> loadSettingsStrictly(SettingsRecord defaults, const std::string& path,
                                                   std::string& error) {
    SettingsFile file(path);
    file.load(defaults);
    if (!file.problems().empty()) {
        error = settingProblemText(file.problems().front(), path);
        return std::nullopt;
    }
    return defaults;
}

recording::StatusCode loadSettings(SettingsRecord& settings, const std::string& path) {
    return SettingsFile(path).load(settings);
}

// A fresh object has loaded_ false, so every saved key with a finite value is written, whether or
// not the file held it.
bool saveSettings(const SettingsRecord& settings, const std::string& path) {
    return SettingsFile(path).save(settings);
}

}  // namespace sundrel::core
