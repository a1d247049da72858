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
// Printed (on a paged device: a PDF), WenQuanYi Micro Hei and then DejaVu
// Sans come before the other faces. The PDF writer maps a glyph back to its
// character only through the font's character map, taking the lowest
// character that has the glyph: Noto Sans CJK shapes Latin letters and
// digits into glyphs the map does not reach, and shares the glyphs of 行,
// 里, 页 and others with Kangxi radicals, so that km-posts went missing
// from the text a reader selects or searches and "下行" read as "下⾏".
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
