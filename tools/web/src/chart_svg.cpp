/*
 * Renders a chart model to an SVG document in memory: a QSvgGenerator writing into a buffer is the
 * paint device for the chart renderer, at 96 dpi with the view box equal to the pixel size.
 */
#include "web/chart_svg.h"

#include <QBuffer>
#include <QPainter>
#include <QSvgGenerator>

#include "widgets/chart_renderer.h"

namespace sundrel::web {

QByteArray chartSvg(const widgets::ChartModel& chart, QSize size, const QString& title) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(size);
    generator.setViewBox(QRect(QPoint(0, 0), size));
    generator.setTitle(title);
    generator.setResolution(96);
    {
        QPainter painter(&generator);
        widgets::ChartRenderer renderer;
        renderer.paint(chart, painter, QRect(QPoint(0, 0), size));
    }
    QByteArray svg = buffer.data();
    // Anything before the "<svg" tag, such as the XML declaration, is dropped so the markup can
    // sit inline in a page.
    const qsizetype start = svg.indexOf("<svg");
    return start > 0 ? svg.mid(start) : svg;
}

}  // namespace sundrel::web
