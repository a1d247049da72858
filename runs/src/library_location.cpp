#include "runs/library_location.h"

#include <QUrl>
#include <QUrlQuery>
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "core/settings_file.h"
#include "platform/gbk_text.h"
#include "platform/private_profile.h"

namespace sundrel::runs {
namespace {

// The libpq connection parameters a URL's query may give. Never the
// password: it goes to a password file or a service file instead.
constexpr const char* kConnectionOptions[] = {"service", "passfile", "sslmode", "sslrootcert"};

bool isOption(const std::string& name) {
    return std::any_of(std::begin(kConnectionOptions), std::end(kConnectionOptions),
                       [&](const char* known) { return name == known; });
}

bool startsWithNoCase(std::string_view text, std::size_t at, std::string_view word) {
    if (text.size() - at < word.size()) {
        return false;
    }
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[at + i])) != word[i]) {
            return false;
        }
    }
    return true;
}

// Where passwords lie in a setting: [first, last) of each.
std::vector<std::pair<std::size_t, std::size_t>> passwordSpans(std::string_view text) {
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    // scheme://user:PASSWORD@host... (the last '@' ends the user part: a
    // password may hold one; hiding too much does no harm)
    const std::size_t scheme = text.find("://");
    if (scheme != std::string_view::npos) {
        const std::size_t start = scheme + 3;
        const std::size_t at = text.rfind('@');
        if (at != std::string_view::npos && at > start) {
            const std::size_t colon = text.find(':', start);
            if (colon != std::string_view::npos && colon < at) {
                spans.emplace_back(colon + 1, at);
            }
        }
    }
    // password=VALUE in a query (?password=..&) or a libpq connection string
    // (password=... or password='...').
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (!startsWithNoCase(text, at, "password")) {
            continue;
        }
        const bool wordStart = at == 0 || std::strchr("?&; \t", text[at - 1]) != nullptr;
        std::size_t value = at + 8;
        while (value < text.size() && (text[value] == ' ' || text[value] == '\t')) {
            ++value;
        }
        if (!wordStart || value >= text.size() || text[value] != '=') {
            continue;
        }
        ++value;
        while (value < text.size() && (text[value] == ' ' || text[value] == '\t')) {
            ++value;
        }
        std::size_t end = value;
        if (end < text.size() && text[end] == '\'') {
            ++end;
            while (end < text.size() && text[end] != '\'') {
                end += text[end] == '\\' ? 2 : 1;
            }
            end = std::min(end + 1, text.size());
        } else {
            while (end < text.size() && std::strchr("&; \t", text[end]) == nullptr) {
                ++end;
            }
        }
        if (end > value) {
            spans.emplace_back(value, end);
        }
        at = end;
    }
    std::sort(spans.begin(), spans.end());
    return spans;
}

std::string unrecognised(const std::string& setting, const std::string& why) {
    return "运行库设置无法识别：" + withoutPassword(setting) +
           (why.empty() ? "" : "（" + why + "）");
}

std::string tooLongText(const std::string& configPath, std::size_t bytes) {
    return "运行库设置无法使用：" + configPath + " 的 chLibrary 有 " + std::to_string(bytes) +
           " 字节，超过配置文件文本的 " + std::to_string(platform::kProfileValueBytes) +
           " 字节，截短便指向别处，未用；口令请放在 ~/.pgpass、PGPASSFILE 或服务文件中"
           "（postgresql:///?service=名称）";
}

std::string percentEncoded(const std::string& text) {
    return QString::fromUtf8(QUrl::toPercentEncoding(QString::fromStdString(text))).toStdString();
}

}  // namespace

std::string withoutPassword(std::string_view setting) {
    std::string shown;
    std::size_t from = 0;
    for (const auto& [first, last] : passwordSpans(setting)) {
        if (first < from) {
            continue;  // within one hidden already
        }
        shown.append(setting.substr(from, first - from)).append("***");
        from = last;
    }
    return shown.append(setting.substr(std::min(from, setting.size())));
}

std::string LibraryLocation::describe() const {
    if (kind == Kind::Sqlite) {
        return withoutPassword(path);  // a path may look like anything
    }
    std::string text = "postgresql://";
    if (!user.empty() || !password.empty()) {
        text += percentEncoded(user) + (password.empty() ? "" : ":***") + "@";
    }
    text += host;
    if (port != 0) {
        text += ":" + std::to_string(port);
    }
    text += "/" + database;
    for (std::size_t i = 0; i < options.size(); ++i) {
        text += (i == 0 ? "?" : "&") + options[i].first + "=" + percentEncoded(options[i].second);
    }
    return text;
}

std::optional<LibraryLocation> libraryLocation(const std::string& setting,
                                               const std::string& defaultFolder) {
    std::string ignored;
    return libraryLocation(setting, defaultFolder, ignored);
}

std::optional<LibraryLocation> libraryLocation(const std::string& setting,
                                               const std::string& defaultFolder,
                                               std::string& error) {
    LibraryLocation location;
    if (setting.empty()) {
        const std::string folder = defaultFolder.empty() ? "." : defaultFolder;
        location.path = (std::filesystem::path(folder) / kDefaultLibraryFile).string();
        return location;
    }
    const QUrl url(QString::fromStdString(setting));
    const QString scheme = url.scheme();
    if (scheme == QStringLiteral("postgresql") || scheme == QStringLiteral("postgres")) {
        if (!url.isValid()) {
            error = unrecognised(setting, "不是有效的网址");
            return std::nullopt;
        }
        location.kind = LibraryLocation::Kind::Postgres;
        location.host = url.host(QUrl::FullyDecoded).toStdString();
        const int port = url.port(0);
        if (port < 0 || port > 65535) {
            error = unrecognised(setting, "端口无效");
            return std::nullopt;
        }
        location.port = port;
        location.database = url.path(QUrl::FullyDecoded).mid(1).toStdString();
        location.user = url.userName(QUrl::FullyDecoded).toStdString();
        location.password = url.password(QUrl::FullyDecoded).toStdString();
        bool service = false;
        for (const auto& [name, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) {
            const std::string key = name.toStdString();
            if (!isOption(key)) {
                error = unrecognised(setting, "不认识的参数 " + withoutPassword(key));
                return std::nullopt;
            }
            // The driver reads ';' as a separator: such a value would
            // become another parameter.
            if (value.isEmpty() || value.contains(QLatin1Char(';'))) {
                error = unrecognised(setting, "参数 " + key + " 的值无效");
                return std::nullopt;
            }
            service = service || key == "service";
            location.options.emplace_back(key, value.toStdString());
        }
        if (!service && (location.host.empty() || location.database.empty())) {
            error = unrecognised(setting, "缺少服务器或数据库名");
            return std::nullopt;
        }
        return location;
    }
    if (scheme == QStringLiteral("sqlite")) {
        location.path = url.path(QUrl::FullyDecoded).toStdString();
        if (location.path.empty()) {
            error = unrecognised(setting, "缺少文件");
            return std::nullopt;
        }
        return location;
    }
    if (!scheme.isEmpty() && scheme.size() > 1) {
        error = unrecognised(setting, "");
        return std::nullopt;  // a scheme nobody knows
    }
    location.path = setting;  // a plain path
    return location;
}

std::optional<std::string> cutLibrarySetting(const std::string& setting,
                                             const std::string& configPath) {
    // A text cut to 254 GBK bytes keeps at least 253 (a character of two
    // bytes does not fit the last one): anything shorter is whole.
    if (platform::utf8ToGbk(setting).size() + 1 < platform::kProfileValueBytes ||
        configPath.empty()) {
        return std::nullopt;
    }
    const std::optional<std::string> whole =
        platform::findWholeProfileString("LIBRARY_PARA", "chLibrary", configPath);
    if (!whole) {
        return std::nullopt;
    }
    const std::size_t bytes = platform::utf8ToGbk(*whole).size();
    if (bytes <= platform::kProfileValueBytes) {
        return std::nullopt;
    }
    return tooLongText(configPath, bytes);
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
        if (const auto cut = cutLibrarySetting(setting, configPath)) {
            error = *cut;
            return std::nullopt;
        }
        folder = settings.chFilePath;
        if (folder == "0") {
            folder.clear();  // a missing key reads as "0"
        }
    }
    return libraryLocation(setting, folder, error);
}

bool hideLibraryPasswords(int argc, char** argv) {
    bool hidden = false;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--library") != 0) {
            continue;
        }
        char* value = argv[i + 1];
        for (const auto& [first, last] : passwordSpans(value)) {
            std::fill(value + first, value + last, '*');
            hidden = true;
        }
    }
    return hidden;
}

}  // namespace sundrel::runs
