#pragma once

// What the workbook's parts share in reading and writing their XML.
#include <pugixml.hpp>

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/xlsx_text.h"

namespace sundrel::platform {

// Parse flags that keep a part as written: whitespace between elements,
// comments, processing instructions and the declaration survive a save.
inline constexpr unsigned kXlsxParseFlags = pugi::parse_default | pugi::parse_ws_pcdata |
                                            pugi::parse_declaration | pugi::parse_comments |
                                            pugi::parse_pi;

// The first child element of that local name, whatever its prefix.
inline pugi::xml_node xlsxChildNamed(const pugi::xml_node& parent, std::string_view localName) {
    for (const pugi::xml_node child : parent.children()) {
        if (child.type() == pugi::node_element && xlsxLocalName(child.name()) == localName) {
            return child;
        }
    }
    return {};
}

// Collects a document as it is saved.
struct XlsxStringWriter : pugi::xml_writer {
    std::string text;
    void write(const void* data, std::size_t size) override {
        text.append(static_cast<const char*>(data), size);
    }
};

}  // namespace sundrel::platform
