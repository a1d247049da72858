/*
 * Compares, summarises and serialises a RunCorrection and its post markers. Markers are written as
 * frame@post items joined by semicolons, with posts in postInputText form, and read back item by
 * item. A command-line marker uses the same item parser, with '=' between frame and post. The
 * summary lists only the parts that are set, joined by a full-width semicolon, and is empty when
 * nothing is corrected.
 */
#include "chainage/run_correction.h"

#include <cstdlib>
#include <sstream>

#include "chainage/post_input.h"

namespace sundrel::chainage {
namespace {

bool samePost(const std::optional<Post>& a, const std::optional<Post>& b) {
    // Post has no equality operator, so km and metres are compared field by field. Two unset posts
    // are equal; a set and an unset post are not.
    return a.has_value() == b.has_value() && (!a || (a->km == b->km && a->metres == b->metres));
}

// A frame number: digits only.
std::optional<std::size_t> frameOf(const std::string& text) {
    // Twelve digits at most keeps strtoull from overflowing. The digit check stops any sign, space
    // or plus.
    if (text.empty() || text.size() > 12 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(std::strtoull(text.c_str(), nullptr, 10));
}

std::optional<PostMarker> markerOf(const std::string& text, char separator) {
    // Only the first separator splits the item; anything after it goes to parsePost, so "5=K1+2=3"
    // fails there.
    const auto at = text.find(separator);
    if (at == std::string::npos) {
        return std::nullopt;
    }
    const auto frame = frameOf(text.substr(0, at));
    const auto post = parsePost(text.substr(at + 1));
    if (!frame || !post) {
        return std::nullopt;
    }
    return PostMarker{*frame, *post};
}

}  // namespace

bool RunCorrection::operator==(const RunCorrection& other) const {
    return samePost(start, other.start) && forward == other.forward && samePost(end, other.end) &&
           markers == other.markers && by == other.by && at == other.at && why == other.why;
}

std::string correctionSummary(const RunCorrection& correction) {
    std::string text;
    const auto add = [&text](const std::string& part) {
        // Each part after the first is preceded by a full-width semicolon.
        text += (text.empty() ? "" : "；") + part;
    };
    if (correction.start) {
        add("起点 " + postInputText(*correction.start));
    }
    if (correction.forward) {
        add(std::string("方向 ") + (*correction.forward ? "前进" : "后退"));
    }
    if (correction.end) {
        add("终点 " + postInputText(*correction.end));
    }
    if (!correction.markers.empty()) {
        add("标记 " + std::to_string(correction.markers.size()) + " 处");
    }
    return text;
}

std::string markersText(const std::vector<PostMarker>& markers) {
    std::string text;
    for (const PostMarker& marker : markers) {
        // Posts are written with two decimals, so metres lose anything past the centimetre when
        // they go through this text and back.
        text += (text.empty() ? "" : ";") + std::to_string(marker.frame) + "@" +
                postInputText(marker.post);
    }
    return text;
}

std::optional<std::vector<PostMarker>> parseMarkers(const std::string& text) {
    std::vector<PostMarker> markers;
    // Empty text is an empty list, not a failure, so a run without markers round-trips through
    // markersText.
    if (text.empty()) {
        return markers;
    }
    std::istringstream items(text);
    std::string item;
    // One bad item refuses the whole list, and order is kept as written. A trailing semicolon
    // yields no extra item, but two in a row yield an empty one, which fails.
    while (std::getline(items, item, ';')) {
        const auto marker = markerOf(item, '@');
        if (!marker) {
            return std::nullopt;
        }
        markers.push_back(*marker);
    }
    return markers;
}

std::optional<PostMarker> parseMarkerArgument(const std::string& text) {
    return markerOf(text, '=');
}

}  // namespace sundrel::chainage
