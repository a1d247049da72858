/*
 * Converts distances in metres to ints and km-post texts; truncatedInt clamps to the int range
 * before any cast, and the other converters build on it.
 */
#include "recording/km_post.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace sundrel::recording {

int truncatedInt(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    // INT_MAX and INT_MIN are exact in a double, so these two tests catch every value the cast
    // could not hold.
    if (value >= static_cast<double>(std::numeric_limits<int>::max())) {
        return std::numeric_limits<int>::max();
    }
    if (value <= static_cast<double>(std::numeric_limits<int>::min())) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(value);
}

int wholeMetre(double metres) {
    // Adding 0.5 before truncating rounds halves upward: 2.5 gives 3, and -2.5 gives -2.
    return truncatedInt(std::trunc(metres + 0.5));
}

KmPost kmPostOf(double metres) {
    const int km = truncatedInt(metres / 1000);
    return {km, truncatedInt(metres - km * 1000.0)};
}

std::string positionText(int metres) {
    char text[32];
    std::snprintf(text, sizeof text, "%d+%d", metres / 1000, metres % 1000);
    return text;
}

std::string rangeText(int fromMetres, int toMetres) {
    return positionText(fromMetres) + "-->" + positionText(toMetres);
}

std::string kmMetreText(const KmPost& position) {
    char text[48];
    std::snprintf(text, sizeof text, "%dkm+%dm", position.km, position.metres);
    return text;
}

std::string kmPostText(double metres) {
    // Beyond 1e15 m a centimetre count no longer fits a long long.
    if (!std::isfinite(metres) || std::abs(metres) > 1e15) {
        return "—";
    }
    // Example: 1500.5 m is 150050 cm, printed as K1+500.50; -0.004 m rounds to 0 cm and so prints
    // without a minus sign.
    const long long centimetres = std::llround(std::abs(metres) * 100);
    char text[48];
    std::snprintf(text, sizeof text, "%sK%lld+%03lld.%02lld",
                  metres < 0 && centimetres != 0 ? "-" : "", centimetres / 100000,
                  centimetres % 100000 / 100, centimetres % 100);
    return text;
}

}  // namespace sundrel::recording
