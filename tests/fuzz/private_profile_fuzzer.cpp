// config.ini as an editor may leave it: arbitrary bytes read the way the
// settings load reads them (every key the file names, as text, integer,
// decimal number and character), then written back and read again.
// Invariants: a value read fits the 254-byte field; numbers are what the
// conversion rule says; a key written reads back as written, and no other
// key changes; a batch of writes gives the bytes of the same writes one
// after another.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/profile_helpers.h"
#include "core/settings_record.h"
#include "fuzz_files.h"
#include "platform/gbk_text.h"
#include "platform/private_profile.h"

namespace {

using sundrel::fuzz::check;
using sundrel::fuzz::ScratchFile;
namespace platform = sundrel::platform;
namespace core = sundrel::core;

struct Key {
    std::string section;
    std::string key;
};

std::string_view trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// The keys a file names: "key=value" lines after a "[section]" line.
std::vector<Key> keysOf(std::string_view content) {
    std::vector<Key> keys;
    std::optional<std::string> section;
    std::size_t at = 0;
    while (at < content.size()) {
        const auto newline = content.find('\n', at);
        const std::string_view line = content.substr(at, newline - at);
        at = newline == std::string_view::npos ? content.size() : newline + 1;
        const std::string_view text = trim(line);
        const auto close = text.find(']');
        if (text.size() >= 2 && text.front() == '[' && close != std::string_view::npos) {
            section = std::string(trim(text.substr(1, close - 1)));
        } else if (const auto equals = line.find('='); section && equals != line.npos) {
            keys.push_back({*section, std::string(trim(line.substr(0, equals)))});
        }
    }
    return keys;
}

bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// atoi's reading, held to an int32.
std::int32_t referenceInt(const std::string& text) {
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    return static_cast<std::int32_t>(std::clamp<long long>(
        value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// Values that survive the trip to GBK and back, and one that is cut to 254
// bytes on a character boundary.
const std::vector<std::string>& writtenValues() {
    static const std::vector<std::string> values = [] {
        std::vector<std::string> v = {"", "0.020028", "京沪线下行", "COM3", "/dev/ttyUSB0"};
        std::string tooLong;
        for (int i = 0; i < 130; ++i) {
            tooLong += "京";
        }
        v.push_back(tooLong);
        return v;
    }();
    return values;
}

// What reading `written` back gives: its GBK form cut to the field.
std::string readBack(const std::string& written) {
    std::string gbk = platform::utf8ToGbk(written);
    gbk.resize(platform::gbkPrefixLength(gbk, platform::kProfileValueBytes));
    return platform::gbkToUtf8(gbk);
}

std::vector<std::optional<std::string>> valuesOf(const std::vector<Key>& keys,
                                                 const std::string& path) {
    std::vector<std::optional<std::string>> values;
    for (const Key& key : keys) {
        values.push_back(platform::findProfileString(key.section, key.key, path));
    }
    return values;
}

// A whole text that strtoll reads to its end (blanks around it allowed) and
// an int32 holds.
std::optional<std::int32_t> referencePlainInt(const std::string& text) {
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    const bool digits = std::any_of(text.c_str(), static_cast<const char*>(end),
                                    [](char c) { return c >= '0' && c <= '9'; });
    while (end != text.c_str() + text.size() && std::isspace(static_cast<unsigned char>(*end))) {
        ++end;
    }
    if (!digits || end != text.c_str() + text.size() || errno == ERANGE ||
        value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

// The typed reads of the settings load, into fields as the record has them.
void readAsTheLoadDoes(const Key& key, const std::string& value, const std::string& path) {
    check(platform::utf8ToGbk(value).size() <= platform::kProfileValueBytes,
          "a value fits the 254-byte field");
    check(core::leadingInt(value) == referenceInt(value), "integers read as atoi, held to int32");
    check(std::isfinite(core::leadingDouble(value)), "decimal numbers are finite");
    // A setting must be a number as a whole: then it is its own leading number.
    const std::optional<std::int32_t> plainInt = core::plainInt(value);
    check(plainInt == referencePlainInt(value), "a whole integer is what strtoll reads whole");
    const std::optional<double> plainDouble = core::plainDouble(value);
    check(!plainDouble || *plainDouble == core::leadingDouble(value),
          "a whole number is its leading number");
    check(!plainInt || plainDouble == static_cast<double>(*plainInt),
          "a whole integer is a whole number");
    std::int32_t integer = 0;
    double number = 0;
    char character = 0;
    char text[core::kSettingsTextSize];
    const char* section = key.section.c_str();
    const char* name = key.key.c_str();
    check(core::readInt(section, name, &integer, path) == 0 &&
              core::readDouble(section, name, &number, path) == 0 &&
              core::readChar(section, name, &character, path) == 0 &&
              core::readText(section, name, text, sizeof text, path) == 0,
          "typed reads succeed");
    check(text[sizeof text - 1] == '\0', "a text field stays terminated");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const ScratchFile config("config.ini");
    static const ScratchFile batch("batch.ini");
    const std::string& path = config.path();
    const std::string content(reinterpret_cast<const char*>(data), size);
    if (!sundrel::fuzz::writeBytes(path, data, size)) {
        return 0;
    }
    // Seven keys spread over the file: every write is checked against every
    // key, each a read of the whole file.
    const std::vector<Key> named = keysOf(content);
    std::vector<Key> keys;
    for (std::size_t k = 0; k < std::min<std::size_t>(named.size(), 7); ++k) {
        keys.push_back(named[k * named.size() / std::min<std::size_t>(named.size(), 7)]);
    }
    keys.push_back({"PORT_DEVICES", "COM1"});  // a section the file may lack
    const auto before = valuesOf(keys, path);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        check(platform::readProfileString(keys[i].section, keys[i].key, "默认", path) ==
                  before[i].value_or("默认"),
              "a read gives the value or the default");
        if (before[i]) {
            readAsTheLoadDoes(keys[i], *before[i], path);
        }
    }

    std::vector<platform::ProfileEntry> entries;
    auto expected = before;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const Key& key = keys[i];
        if (!key.key.empty() && key.key.front() == '[') {
            continue;  // "[a=b]" would read as a section once written
        }
        const std::string& value = writtenValues()[i % writtenValues().size()];
        check(platform::writeProfileString(key.section, key.key, value, path), "a write succeeds");
        entries.push_back({key.section, key.key, value});
        const auto after = valuesOf(keys, path);
        for (std::size_t j = 0; j < keys.size(); ++j) {
            if (sameName(keys[j].section, key.section) && sameName(keys[j].key, key.key)) {
                check(after[j] == readBack(value), "a key reads back as written");
            } else {
                check(after[j] == expected[j], "a write changes no other key");
            }
        }
        expected = after;
    }
    if (sundrel::fuzz::writeBytes(batch.path(), data, size)) {
        check(platform::writeProfileStrings(entries, batch.path()), "a batch write succeeds");
        check(sundrel::fuzz::readBytes(batch.path()) == sundrel::fuzz::readBytes(path),
              "a batch writes the bytes of the writes one after another");
    }
    return 0;
}
