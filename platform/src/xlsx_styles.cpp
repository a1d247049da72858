/*
 * Loads an existing spreadsheet styles part, adds or reads solid cell fills, and saves it again.
 * fromXml parses the XML, keeps the root's namespace prefix and finds the fills and cellXfs lists,
 * or gives up with nullptr. withSolidFill appends a new fill and a copy of an existing cell format
 * that points to it. It caches each (format, colour) pair so a repeat request returns the same
 * format. solidFill reads a format's colour back, and any append sets the modified flag that
 * callers can check before toXml serialises the document as UTF-8.
 */
#include "platform/xlsx_styles.h"

#include <pugixml.hpp>

#include <charconv>
#include <cstdio>
#include <vector>

#include "platform/xlsx_text.h"
#include "xlsx_xml.h"

namespace sundrel::platform {
namespace {

// Keeps document order and skips non-element nodes, so a position in the result is the same
// positional index that fillId values and cell style numbers refer to.
std::vector<pugi::xml_node> childrenNamed(const pugi::xml_node& parent,
                                          std::string_view localName) {
    std::vector<pugi::xml_node> found;
    for (const pugi::xml_node child : parent.children()) {
        if (child.type() == pugi::node_element && xlsxLocalName(child.name()) == localName) {
            found.push_back(child);
        }
    }
    return found;
}

// Accepts only a non-empty run of decimal digits that fills the whole text: "12" gives 12, while
// "12a", "-1" and "" give nullopt.
std::optional<unsigned> parseIndex(std::string_view text) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return value;
}

// Keeps a list's count attribute equal to its number of children after an append, and creates the
// attribute when the part lacks it.
void setCount(pugi::xml_node list, std::size_t count) {
    pugi::xml_attribute attribute = list.attribute("count");
    if (!attribute) {
        attribute = list.append_attribute("count");
    }
    attribute = static_cast<unsigned>(count);
}

}  // namespace

struct XlsxStyles::Impl {
    pugi::xml_document document;
    pugi::xml_node fills;
    pugi::xml_node cellXfs;
    std::string prefix;  // namespace prefix of the part's elements, "" or "x:"
    // Maps (source format index, colour with alpha removed) to the format index that withSolidFill
    // created for that pair.
    std::map<std::pair<unsigned, std::uint32_t>, unsigned> filled;
    // Set once withSolidFill appends anything; nothing shown clears it.
    bool modified = false;

    // Qualifies a new element with the part's own prefix, e.g. "x:" plus "fill" gives "x:fill", so
    // appended elements match their siblings.
    std::string elementName(std::string_view localName) const {
        return prefix + std::string(localName);
    }
};

XlsxStyles::XlsxStyles(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

XlsxStyles::~XlsxStyles() = default;

std::unique_ptr<XlsxStyles> XlsxStyles::fromXml(std::string_view xml) {
    auto impl = std::make_unique<Impl>();
    if (!impl->document.load_buffer(xml.data(), xml.size(), kXlsxParseFlags, pugi::encoding_auto)) {
        return nullptr;
    }
    const pugi::xml_node root = impl->document.document_element();
    const std::string_view rootName = root.name();
    if (xlsxLocalName(root.name()) != "styleSheet") {
        return nullptr;
    }
    // The prefix is the root name minus its local part: "x:styleSheet" leaves "x:" and a bare
    // "styleSheet" leaves "".
    impl->prefix =
        std::string(rootName.substr(0, rootName.size() - std::string_view("styleSheet").size()));
    impl->fills = xlsxChildNamed(root, "fills");
    impl->cellXfs = xlsxChildNamed(root, "cellXfs");
    if (!impl->fills || !impl->cellXfs) {
        return nullptr;
    }
    // toXml always writes UTF-8, so a declared encoding is rewritten to match the bytes that will
    // actually be saved.
    const pugi::xml_node declaration = impl->document.first_child();
    if (declaration.type() == pugi::node_declaration && declaration.attribute("encoding")) {
        declaration.attribute("encoding") = "UTF-8";
    }
    return std::unique_ptr<XlsxStyles>(new XlsxStyles(std::move(impl)));
}

std::size_t XlsxStyles::formatCount() const {
    return childrenNamed(impl_->cellXfs, "xf").size();
}

std::optional<unsigned> XlsxStyles::withSolidFill(unsigned style, std::uint32_t rgb) {
    // Dropping the alpha byte makes 0xFF336699 and 0x00336699 share one cache entry, and both are
    // written as "FF336699".
    rgb &= 0xFFFFFFu;
    const auto key = std::make_pair(style, rgb);
    if (const auto known = impl_->filled.find(key); known != impl_->filled.end()) {
        return known->second;
    }
    // The format count is read before anything is appended, so formats.size() later becomes the
    // new format's index.
    const std::vector<pugi::xml_node> formats = childrenNamed(impl_->cellXfs, "xf");
    if (style >= formats.size()) {
        return std::nullopt;
    }
    // <fill><patternFill patternType="solid"><fgColor rgb="FFRRGGBB"/>
    // <bgColor indexed="64"/></patternFill></fill>, as spreadsheet programs
    // write a plain cell colour.
    const std::size_t fillIndex = childrenNamed(impl_->fills, "fill").size();
    pugi::xml_node pattern = impl_->fills.append_child(impl_->elementName("fill").c_str())
                                 .append_child(impl_->elementName("patternFill").c_str());
    pattern.append_attribute("patternType") = "solid";
    char argb[9];
    // Nine bytes hold "FF", six hex digits and the terminator; rgb is already masked, so it always
    // fits.
    std::snprintf(argb, sizeof argb, "FF%06X", static_cast<unsigned>(rgb));
    pattern.append_child(impl_->elementName("fgColor").c_str()).append_attribute("rgb") = argb;
    pattern.append_child(impl_->elementName("bgColor").c_str()).append_attribute("indexed") = 64;
    setCount(impl_->fills, fillIndex + 1);

    // The copy keeps the source format's font, border and number format, and only its fill fields
    // change below.
    pugi::xml_node format = impl_->cellXfs.append_copy(formats[style]);
    // Creates any missing attribute so that the two assignments below have something to set.
    for (const char* name : {"fillId", "applyFill"}) {
        if (!format.attribute(name)) {
            format.append_attribute(name);
        }
    }
    format.attribute("fillId") = static_cast<unsigned>(fillIndex);
    format.attribute("applyFill") = 1;
    // For example, with 5 existing xf elements the new format is index 5 and the list count
    // becomes 6.
    const auto index = static_cast<unsigned>(formats.size());
    setCount(impl_->cellXfs, formats.size() + 1);
    impl_->filled.emplace(key, index);
    impl_->modified = true;
    return index;
}

// Returns a colour only when the format's fill is a solid pattern whose fgColor rgb is exactly
// eight hex digits, and drops the alpha byte. Indexed or themed colours give nullopt.
std::optional<std::uint32_t> XlsxStyles::solidFill(unsigned style) const {
    const std::vector<pugi::xml_node> formats = childrenNamed(impl_->cellXfs, "xf");
    if (style >= formats.size()) {
        return std::nullopt;
    }
    const auto fillIndex = parseIndex(formats[style].attribute("fillId").value());
    const std::vector<pugi::xml_node> fills = childrenNamed(impl_->fills, "fill");
    if (!fillIndex || *fillIndex >= fills.size()) {
        return std::nullopt;
    }
    // A missing patternFill yields a null node whose attribute value is empty, so the solid test
    // below fails and nullopt is returned.
    const pugi::xml_node pattern = xlsxChildNamed(fills[*fillIndex], "patternFill");
    if (std::string_view(pattern.attribute("patternType").value()) != "solid") {
        return std::nullopt;
    }
    const std::string_view argb = xlsxChildNamed(pattern, "fgColor").attribute("rgb").value();
    std::uint32_t value = 0;
    // Reads the eight digits as base 16, e.g. "FF336699" gives 0xFF336699 and then 0x336699 once
    // masked.
    const auto [end, error] = std::from_chars(argb.data(), argb.data() + argb.size(), value, 16);
    if (argb.size() != 8 || error != std::errc() || end != argb.data() + argb.size()) {
        return std::nullopt;
    }
    return value & 0xFFFFFFu;
}

bool XlsxStyles::modified() const {
    return impl_->modified;
}

std::string XlsxStyles::toXml() const {
    XlsxStringWriter writer;
    impl_->document.save(writer, "", pugi::format_raw, pugi::encoding_utf8);
    return writer.text;
}

}  // namespace sundrel::platform
