/*
 * Parses a typed km-post into a Post and formats a Post back as text. The input is trimmed of
 * spaces and tabs, and full-width pluses become ASCII ones. A plus then decides the form: without
 * one, the text is plain metres split at each thousand. With one, the part before it is an
 * optional one- or two-letter prefix and a whole km, and the part after it is metres from 0 to 10
 * 000. Every piece must be a complete finite decimal, so stray characters fail the parse.
 */
#include "chainage/post_input.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace sundrel::chainage {
namespace {

constexpr double kFarthestM = 1e7;

// The whole text as a finite decimal number, or none.
std::optional<double> number(const std::string& text) {
    // strtod would skip leading whitespace itself, so it is refused here. That keeps "K 12+5" from
    // parsing.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front())) != 0) {
        return std::nullopt;
    }
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

std::optional<Post> parsePost(const std::string& input) {
    const std::string untrimmed = trimmed(input);
    const std::string fullWidthPlus = "\xEF\xBC\x8B";  // ＋
    std::string text;
    for (std::size_t i = 0; i < untrimmed.size(); ++i) {
        if (untrimmed.compare(i, fullWidthPlus.size(), fullWidthPlus) == 0) {
            text += '+';
            i += fullWidthPlus.size() - 1;
        } else {
            text += untrimmed[i];
        }
    }
    const auto plus = text.find('+');
    if (plus == std::string::npos) {
        const auto metres = number(text);
        if (!metres || std::abs(*metres) > kFarthestM) {
            return std::nullopt;
        }
        // Flooring gives negative metres a non-negative remainder in the km below: -250 becomes
        // K-1+750. The ±1e7 bound keeps the int cast defined.
        const double km = std::floor(*metres / 1000);
        return Post{static_cast<int>(km), *metres - km * 1000};
    }
    std::string kmText = text.substr(0, plus);
    std::size_t letters = 0;
    // At most two leading letters are dropped, as in K or DK. A third letter stays and makes the
    // km unreadable.
    while (letters < kmText.size() && letters < 2 &&
           std::isalpha(static_cast<unsigned char>(kmText[letters])) != 0) {
        ++letters;
    }
    kmText = kmText.substr(letters);
    const auto km = number(kmText);
    const auto metres = number(text.substr(plus + 1));
    // The km must be whole and within 10 000. Metres may not be negative and may reach 10 000, the
    // longest km a break allows.
    if (!km || !metres || *km != std::floor(*km) || std::abs(*km) > kFarthestM / 1000 ||
        *metres < 0 || *metres > 10000) {
        return std::nullopt;
    }
    return Post{static_cast<int>(*km), *metres};
}

std::string postInputText(const Post& post) {
    char text[48];
    // %06.2f pads metres below 100 to three whole digits, as K12+005.00. Longer metres print
    // wider, as K12+1005.00.
    std::snprintf(text, sizeof text, "K%d+%06.2f", post.km, post.metres);
    return text;
}

}  // namespace sundrel::chainage
