#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace sundrel::platform {

// JSON text as every tool writes it (kestova's JSON Lines, the reports'
// and the run library's documents): tokens appended in order, commas put
// where they belong, texts escaped (quote, backslash and every control
// character), numbers that JSON cannot hold (NaN, infinities) written as
// null.
class JsonWriter {
public:
    JsonWriter& beginObject();
    JsonWriter& endObject();
    JsonWriter& beginArray(std::string_view key);
    JsonWriter& beginArray();
    JsonWriter& endArray();
    JsonWriter& key(std::string_view name);
    // A double with 17 significant digits, always with a point or an exponent.
    JsonWriter& number(double value);
    // A double with `decimals` digits after the point ("0.0500").
    JsonWriter& fixed(double value, int decimals);
    // The same for a value that may be unknown: null then.
    JsonWriter& fixed(const std::optional<double>& value, int decimals);
    JsonWriter& integer(long long value);
    JsonWriter& text(std::string_view utf8);
    JsonWriter& boolean(bool value);
    JsonWriter& null();

    template <typename T>
    JsonWriter& field(std::string_view name, T value) {
        key(name);
        if constexpr (std::is_floating_point_v<T>) {
            return number(static_cast<double>(value));
        } else {
            return integer(static_cast<long long>(value));
        }
    }
    JsonWriter& textField(std::string_view name, std::string_view utf8) {
        key(name);
        return text(utf8);
    }
    JsonWriter& fixedField(std::string_view name, double value, int decimals) {
        key(name);
        return fixed(value, decimals);
    }
    JsonWriter& fixedField(std::string_view name, const std::optional<double>& value,
                           int decimals) {
        key(name);
        return fixed(value, decimals);
    }

    // The text so far.
    const std::string& str() const { return text_; }
    // The text so far, the writer left empty.
    std::string take();
    // Writes the text and a newline to `out` (a line of JSON Lines), and
    // starts again empty.
    void writeTo(std::FILE* out);

private:
    void separate();
    std::string text_;
    bool needComma_ = false;
};

}  // namespace sundrel::platform
