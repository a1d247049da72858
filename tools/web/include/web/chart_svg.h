#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

namespace sundrel::widgets {
class ChartModel;
}

namespace sundrel::web {

// The chart painted by the program's ChartRenderer onto an SVG document of
// `size` pixels (QSvgGenerator), titled `title`: what a page inlines. The
// XML declaration is left out so that the document can sit inside HTML.
QByteArray chartSvg(const widgets::ChartModel& chart, QSize size, const QString& title);

}  // namespace sundrel::web
