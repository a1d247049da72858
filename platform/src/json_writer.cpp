/*
 * Builds JSON text by appending tokens to one string, with needComma_ as the only state between
 * calls. Every key and value goes through separate(), which writes a comma when something came
 * before it at the same level. Opening brackets and key() clear that flag, so the first member and
 * a key's value get no comma, and closing brackets set it. take() and writeTo() hand out the text
 * and reset both fields for the next document.
 */
#include "platform/json_writer.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace sundrel::platform {
namespace {

// Bytes from 0x80 up pass through unchanged, so UTF-8 sequences survive; only the quote, the
// backslash and bytes below 0x20 are escaped.
void appendEscaped(std::string& out, std::string_view utf8) {
    out += '"';
    for (const char c : utf8) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x",
                                  static_cast<unsigned>(static_cast<unsigned char>(c)));
                    out += escaped;
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

}  // namespace

// For example, after beginObject, key("a") gets no comma and neither does its value, because key
// cleared the flag; the next key("b") gets one, which gives {"a":1,"b":2}.
void JsonWriter::separate() {
    if (needComma_) {
        text_ += ',';
    }
    needComma_ = true;
}

JsonWriter& JsonWriter::beginObject() {
    separate();
    text_ += '{';
    needComma_ = false;
    return *this;
}

JsonWriter& JsonWriter::endObject() {
    text_ += '}';
    needComma_ = true;
    return *this;
}

JsonWriter& JsonWriter::beginArray(std::string_view name) {
    key(name);
    return beginArray();
}

JsonWriter& JsonWriter::beginArray() {
    separate();
    text_ += '[';
    needComma_ = false;
    return *this;
}

JsonWriter& JsonWriter::endArray() {
    text_ += ']';
    needComma_ = true;
    return *this;
}

JsonWriter& JsonWriter::key(std::string_view name) {
    text(name);
    text_ += ':';
    needComma_ = false;
    return *this;
}

JsonWriter& JsonWriter::number(double value) {
    separate();
    if (!std::isfinite(value)) {
        text_ += "null";
        return *this;
    }
    char buffer[32];
    // Seventeen significant digits let the double be read back exactly, so 0.1 is written
    // 0.10000000000000001.
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 17);
    std::string_view digits(buffer, static_cast<std::size_t>(result.ptr - buffer));
    text_ += digits;
    // Keep doubles recognisable as such: 1000 is written 1000.0.
    if (digits.find_first_of(".eE") == std::string_view::npos) {
        text_ += ".0";
    }
    return *this;
}

JsonWriter& JsonWriter::fixed(double value, int decimals) {
    separate();
    if (!std::isfinite(value)) {
        text_ += "null";
        return *this;
    }
    char buffer[400];  // DBL_MAX has 309 digits before the point
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    // When the digits do not fit the buffer, as with a very large decimals count, to_chars fails
    // and null is written instead of a cut number.
    if (result.ec != std::errc()) {
        text_ += "null";
        return *this;
    }
    text_.append(buffer, result.ptr);
    return *this;
}

JsonWriter& JsonWriter::fixed(const std::optional<double>& value, int decimals) {
    return value ? fixed(*value, decimals) : null();
}

JsonWriter& JsonWriter::integer(long long value) {
    separate();
    text_ += std::to_string(value);
    return *this;
}

JsonWriter& JsonWriter::text(std::string_view utf8) {
    separate();
    appendEscaped(text_, utf8);
    return *this;
}

JsonWriter& JsonWriter::boolean(bool value) {
    separate();
    text_ += value ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::null() {
    separate();
    text_ += "null";
    return *this;
}

std::string JsonWriter::take() {
    std::string taken = std::move(text_);
    // A moved-from string has no guaranteed contents, so it is cleared before the writer is used
    // again.
    text_.clear();
    needComma_ = false;
    return taken;
}

void JsonWriter::writeTo(std::FILE* out) {
    text_ += '\n';
    std::fwrite(text_.data(), 1, text_.size(), out);
    text_.clear();
    needComma_ = false;
}

}  // namespace sundrel::platform
