// The one JSON writer of every tool: whatever a text holds, the document
// stays JSON.
#include "platform/json_writer.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace sundrel::platform {
namespace {

// `utf8` as the writer writes a JSON string.
std::string jsonString(std::string_view utf8) {
    // Writes utf8 as a lone string value and returns the document text.
    return JsonWriter().text(utf8).take();
}

TEST(JsonWriter, EscapesEveryControlCharacterQuoteAndBackslash) {
    std::string text = "京沪\t线\n\"下行\"\\\r";
    text += '\x01';
    text += '\x1f';
    EXPECT_EQ(jsonString(text), "\"京沪\\t线\\n\\\"下行\\\"\\\\\\r\\u0001\\u001f\"");
    EXPECT_EQ(jsonString(""), "\"\"");
    // Keys are texts too.
    EXPECT_EQ(JsonWriter().beginObject().field("a\"b", 1).endObject().take(), "{\"a\\\"b\":1}");
}

TEST(JsonWriter, WritesADocumentWithCommasWhereTheyBelong) {
    JsonWriter json;
    // fixedField writes exactly the given number of decimals, and an empty optional becomes null.
    json.beginObject()
        .textField("line", "a\tb")
        .fixedField("from_m", 1000, 2)
        .fixedField("nan", std::numeric_limits<double>::quiet_NaN(), 2)
        .fixedField("known", std::optional<double>(0.25), 3)
        .fixedField("unknown", std::optional<double>(), 3)
        .field("id", 7)
        .field("ratio", 0.5)
        .key("aligned")
        .boolean(true)
        .key("none")
        .null()
        .beginArray("values")
        .integer(1)
        .fixed(-0.125, 3)
        .number(1000)
        .number(std::numeric_limits<double>::infinity())
        .endArray()
        .endObject();
    // number writes 1000 as 1000.0, unlike integer, and writes infinity as null, as fixedField
    // does with NaN, since JSON has no literal for either.
    EXPECT_EQ(json.take(),
              "{\"line\":\"a\\tb\",\"from_m\":1000.00,\"nan\":null,\"known\":0.250,"
              "\"unknown\":null,\"id\":7,\"ratio\":0.5,"
              "\"aligned\":true,\"none\":null,\"values\":[1,-0.125,1000.0,null]}");
    // take() moves the text out and leaves the writer's buffer empty.
    EXPECT_TRUE(json.str().empty());
}

}  // namespace
}  // namespace sundrel::platform
