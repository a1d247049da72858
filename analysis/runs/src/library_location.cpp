#include "runs/library_location.h"

#include <QUrl>
#include <filesystem>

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

}  // namespace sundrel::runs
