#pragma once

#include <QByteArray>
#include <QGlyphRun>
#include <QPaintDevice>
#include <QSizeF>
#include <QString>

#include <memory>

class QPainter;

namespace tavrin::pdf {

class PdfPaintEngine;

// A paint device whose pages become a PDF file. Pages are measured in points; a painter on
// it paints in device units of `dpi` per inch (y down from the page's top left). Text is
// written as text with subsets of its TrueType fonts embedded, so it can be searched and
// copied; glyphs of fonts that cannot be embedded are drawn as outlines.
class PdfPaintDevice : public QPaintDevice {
public:
    explicit PdfPaintDevice(double dpi);
    ~PdfPaintDevice() override;
    void setCreator(const QString& creator);
    // Size of the page being painted (before QPainter::begin for the first page, then before
    // each newPage()).
    void setPageSize(const QSizeF& points);
    // Ends the page and starts the next one at the current page size.
    bool newPage();
    // The file, complete once the painter has ended; empty when writing failed.
    QByteArray data() const;

    QPaintEngine* paintEngine() const override;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    std::unique_ptr<PdfPaintEngine> m_engine;
};

// Draws glyph runs laid out by QTextLayout at `origin` (logical coordinates) when `painter`
// paints on a PdfPaintDevice, keeping the layout's exact glyphs and positions; returns false
// for any other device, where the caller draws the usual way.
bool drawGlyphRuns(QPainter& painter, const QPointF& origin, const QList<QGlyphRun>& runs);
bool drawGlyphRun(QPainter& painter, const QPointF& origin, const QGlyphRun& run);

} // namespace tavrin::pdf
