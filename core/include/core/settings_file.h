#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/settings_record.h"
#include "recording/status_code.h"

namespace sundrel::core {

// config.ini in the working directory.
inline constexpr const char* kConfigPath = "./config.ini";

// Port numbers a record holds when the file gives none (or 0): COM1 for the
// left sensor box, COM2 for the right one.
inline constexpr std::int32_t kDefaultPortLeft = 1;
inline constexpr std::int32_t kDefaultPortRight = 2;

// A number in config.ini the program cannot take: not a plain number (a
// decimal comma, a letter O, full-width digits, nothing) or out of its key's
// range. The load leaves the field as it was (the shipped default) and a
// save leaves the text in the file until the value is set again.
struct SettingProblem {
    std::string section;
    std::string key;
    std::string value;                  // as the file holds it
    std::optional<SettingRange> range;  // set when the number is out of it
};

// "config.ini 中 [ACCEPTANCE_PARA] dAccLimit30_100=0,02 不是数字（应如 0.02）":
// what is wrong, naming the key and the value, for the status bar and stderr.
std::string settingProblemText(const SettingProblem& problem, const std::string& path);

// config.ini as the program keeps it: loaded once, saved at exit and after
// every accepted wheel and encoder setting.
//
// A save writes a key only when the file held it at the load or the
// program's value differs from the one the load left, so that a key the
// program never knew (a file it could not read, a key missing from it) is
// never overwritten with a value nobody chose. A save before any load writes
// every saved key.
class SettingsFile {
public:
    explicit SettingsFile(std::string path = kConfigPath);

    const std::string& path() const { return path_; }

    // Reads every key the file holds into the record; a missing key leaves
    // its field as it was. A missing or zero port number becomes
    // kDefaultPortLeft / kDefaultPortRight. A number the program cannot
    // take is left out and listed in problems(). Returns ConfigurationFileError when
    // the file gives no nPortLeft other than 0 (also when there is no file),
    // Success otherwise.
    recording::StatusCode load(SettingsRecord& settings);

    // Writes the saved keys in their order, all in one replacement of the
    // file; dEncoder only when above 0.003 m. Returns false when the file
    // could not be written (it is then left as it was).
    bool save(const SettingsRecord& settings);

    // The numbers the last load could not take, in the file's key order.
    const std::vector<SettingProblem>& problems() const { return problems_; }

private:
    std::string path_;
    bool loaded_ = false;
    SettingsRecord asLoaded_{};      // the record as the file left it
    std::set<std::string> written_;  // keys the file held at the load or a save wrote
    std::vector<SettingProblem> problems_;
};

// A first start: copies the settings shipped with the program (`defaultPath`)
// to `path` when no file is there. Returns true when it made the copy; false
// when a file was there already, the default could not be read or the copy
// could not be written (nothing is left at `path` then).
bool copyDefaultSettings(const std::string& defaultPath, const std::string& path = kConfigPath);

// The defaults of the settings a config.ini may lack, which the program's
// record holds before its load: the acceptance settings (a file written
// before they existed judges by them) and 3#'s place, unmeasured (NaN).
void setSettingsDefaults(SettingsRecord& settings);

// One load or one save through a SettingsFile of its own (a save then writes
// every saved key).
recording::StatusCode loadSettings(SettingsRecord& settings, const std::string& path = kConfigPath);
// Every problem of the last load, a line each, with the value the program
// judges by instead ("，暂用默认值 0.02"); empty when there is none.
std::string settingsProblemsText(const SettingsFile& file, const SettingsRecord& settings);

// A load for a tool: the settings, or the first number it cannot take said
// in `error` (a tool refuses to judge by a setting it could not read).
std::optional<SettingsRecord> loadSettingsStrictly(SettingsRecord defaults, const std::string& path,
                                                   std::string& error);
bool saveSettings(const SettingsRecord& settings, const std::string& path = kConfigPath);

}  // namespace sundrel::core
