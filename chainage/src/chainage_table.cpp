/*
 * Keeps a line's chainage breaks sorted by km and converts between km-posts and line metres. Each
 * break adds its length minus 1000 m to every position past its km. offsetBefore sums those
 * excesses, lineMetres adds the sum to km × 1000 + metres, and postAt walks the breaks the other
 * way, so metres may exceed 1000 inside a long km. Positions before the first break go to
 * recording's own text functions, so their text matches a line without breaks. sectionBoundaries
 * steps 100 m through each km from the first position's phase, so the section spanning the end of
 * a long or short km is not 100 m.
 */
#include "chainage/chainage_table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "recording/km_post.h"

namespace sundrel::chainage {
namespace {

constexpr int kFarthestKm = 10000;
// A boundary this close to a km's end is the next km's first post.
constexpr double kEndToleranceM = 1e-6;

// The km a number of metres falls in, held to what an int holds (positions
// that far out are refused before they are stored; this keeps the casts
// defined).
int kmOf(double metres) {
    // floor, not truncation, puts -0.5 m in km -1, so postAt's metres (shifted − km × 1000) stay
    // non-negative.
    const double km = std::floor(metres / 1000);
    return std::isnan(km) ? 0 : static_cast<int>(std::clamp(km, -2e9, 2e9));
}

std::string breakText(int km) {
    return "K" + std::to_string(km);
}

}  // namespace

std::optional<ChainageTable> ChainageTable::make(std::vector<ChainageBreak> breaks,
                                                 std::string& error) {
    // 1000 m rows are removed before any check. A 1000 m row therefore never counts as a duplicate
    // of another break's km, and its km is never range-checked.
    std::erase_if(breaks, [](const ChainageBreak& b) { return b.lengthM == 1000; });
    // Sorting lets duplicates be found as neighbours. It also lets offsetBefore, postAt and
    // breaksBetween stop at the first break past a position.
    std::sort(breaks.begin(), breaks.end(),
              [](const ChainageBreak& a, const ChainageBreak& b) { return a.km < b.km; });
    for (std::size_t i = 0; i < breaks.size(); ++i) {
        const ChainageBreak& b = breaks[i];
        if (b.km < -kFarthestKm || b.km > kFarthestKm) {
            error = breakText(b.km) + "：公里数超出范围";
            return std::nullopt;
        }
        // Written as a negation so that a NaN length, which fails both comparisons, is refused
        // too.
        if (!(b.lengthM >= kShortestKmM && b.lengthM <= kLongestKmM)) {
            error = breakText(b.km) + "：长度应在1米至10000米之间";
            return std::nullopt;
        }
        if (i > 0 && breaks[i - 1].km == b.km) {
            error = breakText(b.km) + "：重复的断链";
            return std::nullopt;
        }
    }
    return ChainageTable(std::move(breaks));
}

double ChainageTable::lengthOfKm(int km) const {
    for (const ChainageBreak& b : breaks_) {
        if (b.km == km) {
            return b.lengthM;
        }
    }
    return 1000;
}

double ChainageTable::offsetBefore(int km) const {
    double offset = 0;
    for (const ChainageBreak& b : breaks_) {
        if (b.km >= km) {
            break;
        }
        // Example: breaks K5 at 1005 m and K8 at 990 m give offsetBefore(9) = 5 − 10 = −5, so
        // lineMetres({9, 0}) is 8995.
        offset += b.lengthM - 1000;
    }
    return offset;
}

double ChainageTable::lineMetres(const Post& post) const {
    return post.km * 1000.0 + post.metres + offsetBefore(post.km);
}

double ChainageTable::lineMetresOfNominal(double nominalM) const {
    if (breaks_.empty() || !std::isfinite(nominalM)) {
        return nominalM;
    }
    // The km is taken by flooring the nominal value, so a nominal 13005 reads as K13+5 even where
    // K12 is a long km. Non-finite values pass through unchanged.
    return nominalM + offsetBefore(kmOf(nominalM));
}

bool ChainageTable::beforeBreaks(double lineMetres) const {
    return breaks_.empty() || !std::isfinite(lineMetres) ||
           lineMetres < breaks_.front().km * 1000.0;
}

Post ChainageTable::postAt(double lineMetres) const {
    double offset = 0;
    for (const ChainageBreak& b : breaks_) {
        const double kmStart = b.km * 1000.0 + offset;
        // Example with K5 at 1005 m: 6003 is past K5's start (5000) but before its end (6005), so
        // the result is K5+1003. For 6010 the loop moves on with offset 5, and the result is K6+5.
        if (lineMetres < kmStart) {
            break;
        }
        if (lineMetres < kmStart + b.lengthM) {
            return {b.km, lineMetres - kmStart};
        }
        offset += b.lengthM - 1000;
    }
    const double shifted = lineMetres - offset;
    const int km = kmOf(shifted);
    return {km, shifted - km * 1000.0};
}

std::string ChainageTable::postText(double lineMetres) const {
    if (beforeBreaks(lineMetres)) {
        return recording::kmPostText(lineMetres);
    }
    Post post = postAt(lineMetres);
    long long centimetres = std::llround(post.metres * 100);
    // Rounding to centimetres can reach the km's length. K5+1004.996 in a 1005 m km rounds to
    // 1005.00, so it is shown as K6+000.00.
    if (centimetres >= std::llround(lengthOfKm(post.km) * 100)) {
        post = {post.km + 1, 0};  // rounds onto the next km's post
        centimetres = 0;
    }
    char text[48];
    std::snprintf(text, sizeof text, "K%d+%03lld.%02lld", post.km, centimetres / 100,
                  centimetres % 100);
    return text;
}

std::string ChainageTable::wholeMetreText(double lineMetres) const {
    if (beforeBreaks(lineMetres)) {
        return recording::positionText(recording::wholeMetre(lineMetres));
    }
    Post post = postAt(lineMetres);
    int metres = recording::wholeMetre(post.metres);
    // A whole metre that reaches the km's length is shown as the next km's post.
    if (metres >= lengthOfKm(post.km) - kEndToleranceM) {
        post = {post.km + 1, 0};
        metres = 0;
    }
    return std::to_string(post.km) + "+" + std::to_string(metres);
}

std::string ChainageTable::rangeText(double fromLineMetres, double toLineMetres) const {
    return wholeMetreText(fromLineMetres) + "-->" + wholeMetreText(toLineMetres);
}

bool ChainageTable::breaksBetween(double a, double b) const {
    const double low = std::min(a, b);
    const double high = std::max(a, b);
    for (const ChainageBreak& br : breaks_) {
        const double start = lineMetres({br.km, 0});
        const double end = start + br.lengthM;
        // A break's km that the run touches moves every post from its end on.
        if (end > low && start < high) {
            return true;
        }
        // Breaks are sorted, so once one starts at or beyond the high end, no later break can
        // overlap the stretch.
        if (start >= high) {
            break;
        }
    }
    return false;
}

std::vector<double> ChainageTable::sectionBoundaries(double firstLineMetres,
                                                     double lastLineMetres) const {
    std::vector<double> boundaries;
    if (!std::isfinite(firstLineMetres) || !std::isfinite(lastLineMetres)) {
        return boundaries;
    }
    const double low = std::min(firstLineMetres, lastLineMetres);
    const double high = std::max(firstLineMetres, lastLineMetres);
    const Post first = postAt(firstLineMetres);
    // phase is the first position's metres modulo 100. K12+345.6 gives 45.6, so boundaries fall at
    // +45.6, +145.6, … in every km from the low end's km to the high end's.
    const double phase = first.metres - 100 * std::floor(first.metres / 100);
    const int lowKm = postAt(low).km;
    const int highKm = postAt(high).km;
    for (int km = lowKm; km <= highKm; ++km) {
        const double length = lengthOfKm(km);
        // Stopping just short of the km's length leaves a boundary on the km's end to the next
        // km's post.
        for (double m = phase; m < length - kEndToleranceM; m += 100) {
            const double x = lineMetres({km, m});
            // Boundaries within a micrometre of either end are dropped, so no section of near-zero
            // length starts at the run's first or last position.
            if (x > low + kEndToleranceM && x < high - kEndToleranceM) {
                boundaries.push_back(x);
            }
        }
    }
    // Boundaries are collected low to high, then reversed for a backward run so they come in the
    // order the run meets them.
    if (lastLineMetres < firstLineMetres) {
        std::reverse(boundaries.begin(), boundaries.end());
    }
    return boundaries;
}

}  // namespace sundrel::chainage
