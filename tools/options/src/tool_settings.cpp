/*
 * Gives a tool its settings: defaults are filled in first, and a named config that exists is read
 * strictly over them; an unnamed or missing file quietly yields the defaults.
 */
#include "options/tool_settings.h"

#include <filesystem>

#include "core/settings_file.h"

namespace sundrel::options {

std::optional<core::SettingsRecord> toolSettings(const std::string& config, std::string& error) {
    core::SettingsRecord defaults{};
    core::setSettingsDefaults(defaults);
    std::error_code ignored;
    // With an error_code, exists returns false on failure, so a path that cannot be examined is
    // treated as missing.
    if (config.empty() || !std::filesystem::exists(config, ignored)) {
        return defaults;
    }
    return core::loadSettingsStrictly(defaults, config, error);
}

}  // namespace sundrel::options
