/*
 * Turns a ChartFont's face, size in tenths of a point and style flags into a QFont with a list of
 * fallback families. Print is told from screen by whether the paint device is paged.
 */
#include "widgets/chart_font.h"

#include <QPagedPaintDevice>
#include <QStringList>
#include <algorithm>

namespace sundrel::widgets {

ChartFont::Medium ChartFont::mediumOf(const QPaintDevice* device) {
    return dynamic_cast<const QPagedPaintDevice*>(device) != nullptr ? Medium::Print
                                                                     : Medium::Screen;
}

QFont ChartFont::toQFont(Medium medium) const {
    // Tried in order, per glyph; the CJK faces also carry Latin glyphs.
    static const QStringList fallbacks = {
        QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Source Han Sans SC"),
        QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans"),
        QStringLiteral("DejaVu Sans")};
    QStringList families;
    // An empty face leaves the choice to the fallback families.
    if (!face.isEmpty()) {
        families.append(face);
    }
    // For print, two families go ahead of the shared fallbacks.
    if (medium == Medium::Print) {
        families.append(QStringLiteral("WenQuanYi Micro Hei"));
        families.append(QStringLiteral("DejaVu Sans"));
    }
    families.append(fallbacks);
    QFont font;
    font.setFamilies(families);
    font.setStyleHint(QFont::SansSerif);
    // Sizes below one tenth become 0.1 pt. Example: 95 tenths gives 9.5 pt.
    font.setPointSizeF(std::max(1, sizeTenths) / 10.0);
    font.setBold(bold);
    font.setItalic(italic);
    font.setUnderline(underline);
    return font;
}

}  // namespace sundrel::widgets
