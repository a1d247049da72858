#include "runs/library_location.h"

#include <QUrl>
#include <cstdlib>
#include <filesystem>

#include "core/settings_file.h"

namespace sundrel::runs {

std::string LibraryLocation::describe() const {
    if (kind == Kind::Sqlite) {
        return path;
    }
    return "postgresql://" + (user.empty() ? std::string() : user + "@") + host + ":" +
           std::to_string(port) + "/" + database;
}

std::optional<LibraryLocation> libraryLocation(const std::string& setting,
                                               const std::string& defaultFolder) {
    LibraryLocation location;
    if (setting.empty()) {
        const std::string folder = defaultFolder.empty() ? "." : defaultFolder;
        location.path = (std::filesystem::path(folder) / kDefaultLibraryFile).string();
        return location;
    }
    const QUrl url(QString::fromStdString(setting));
    const QString scheme = url.scheme();
    if (scheme == QStringLiteral("postgresql") || scheme == QStringLiteral("postgres")) {
        location.kind = LibraryLocation::Kind::Postgres;
        location.host = url.host().toStdString();
        location.port = url.port(5432);
        location.database = url.path().mid(1).toStdString();
        location.user = url.userName().toStdString();
        location.password = url.password().toStdString();
        if (location.host.empty() || location.database.empty()) {
            return std::nullopt;
        }
        return location;
    }
    if (scheme == QStringLiteral("sqlite")) {
        location.path = url.path().toStdString();
        return location.path.empty() ? std::nullopt : std::optional(location);
    }
    if (!scheme.isEmpty() && scheme.size() > 1) {
        return std::nullopt;  // a scheme nobody knows
    }
    location.path = setting;  // a plain path
    return location;
}

std::optional<LibraryLocation> toolLibrary(const std::string& option, const std::string& configPath,
                                           std::string& error) {
    std::string setting = option;
    std::string folder;
    if (setting.empty()) {
        if (const char* environment = std::getenv(kLibraryEnvironment)) {
            setting = environment;
        }
    }
    if (setting.empty() && !configPath.empty() && std::filesystem::exists(configPath)) {
        core::SettingsRecord settings{};
        core::loadSettings(settings, configPath);
        setting = settings.chLibrary;
        if (setting == "0") {
            setting.clear();
        }
        folder = settings.chFilePath;
        if (folder == "0") {
            folder.clear();  // a missing key reads as "0"
        }
    }
    std::optional<LibraryLocation> location = libraryLocation(setting, folder);
    if (!location) {
        error = "运行库设置无法识别：" + setting;
    }
    return location;
}

}  // namespace sundrel::runs
