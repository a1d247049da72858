#pragma once

#include <QFont>
#include <QString>

class QPaintDevice;

namespace sundrel::widgets {

// A font as the views give it: face name, size in tenths of a point (120 is
// 12 pt, > 0), bold, italic, underline. Faces that are not installed (the
// views ask for "微软雅黑") fall back to an installed CJK sans-serif face, so
// Chinese titles always have glyphs.
//
// Printed (on a paged device: a PDF), a TrueType Latin face comes before the
// CJK faces: the PDF writer maps a glyph back to its character only through
// the font's character map, and the CJK faces shape Latin letters and digits
// into glyphs the map does not reach, which would leave them out of the
// text a reader selects or searches.
struct ChartFont {
    enum class Medium { Screen, Print };

    QString face;
    int sizeTenths = 100;
    bool bold = false;
    bool italic = false;
    bool underline = false;

    QFont toQFont(Medium medium = Medium::Screen) const;
    // Print for a paged device, else Screen; Screen for none.
    static Medium mediumOf(const QPaintDevice* device);
};

}  // namespace sundrel::widgets
