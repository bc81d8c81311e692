#pragma once

#include <QByteArray>
#include <QRect>
#include <QSize>

#include <vector>

class QImage;
class QRectF;
class QSizeF;

namespace tavrin::pdf {

class PdfFileWriter;

// The pictures of one document as image objects, each written once however often it is drawn:
// scaled down to what the printed size needs, one grey channel where the picture has no colour,
// and a soft mask only where it is translucent.
class PdfImages {
public:
    // The resource name of `source` (in `image`'s pixels) printed `pointsSize` large, writing
    // the image object into `file` the first time.
    QByteArray nameFor(PdfFileWriter& file, const QImage& image, const QRectF& source, const QSizeF& pointsSize);
    // The /XObject dictionary's entries; empty when no picture was drawn.
    const QByteArray& resources() const { return m_resources; }
    void clear();

private:
    struct Use {
        qint64 key;
        QRect source;
        QSize size;
        QByteArray name;
    };
    std::vector<Use> m_uses;
    QByteArray m_resources;
};

} // namespace tavrin::pdf
