#pragma once

#include <optional>
#include <string>

#include "core/settings_record.h"

namespace sundrel::options {

// The settings of a tool's config.ini, or the defaults without one (no
// such file, or none named); none, said in `error`, when the file holds a
// number that is not one.
std::optional<core::SettingsRecord> toolSettings(const std::string& config, std::string& error);

}  // namespace sundrel::options
