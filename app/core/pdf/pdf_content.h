#pragma once

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QList>
#include <QPointF>
#include <QTransform>

class QPainterPath;
class QPen;

namespace tavrin::pdf {

// Whether a byte stands for itself in a literal string: parentheses, the backslash and line
// ends (which readers normalise) need escaping.
inline bool isPlainStringByte(char b)
{
    return b != '(' && b != ')' && b != '\\' && b != '\r' && b != '\n';
}

// The graphics states of a document by their entries ("/ca 0.5/CA 1" -> "GS1").
using PdfAlphaStates = QHash<QByteArray, QByteArray>;

// One page's content stream in device units, and what it has set since the last restore, so
// that a colour, a pen, a transparency or a font is written only when it changes.
class PdfContent {
public:
    const QByteArray& bytes() const { return m_bytes; }
    // Starts a page: device units of `unit` points, y down from the top left of a page
    // `pageHeight` points tall, and an inner level that a change of clip restores to.
    void startPage(double unit, double pageHeight);
    // Closes the page's levels: bytes() holds the whole page until clear().
    void finishPage();
    void clear() { m_bytes.resize(0); }

    // Back to the page's level, where no clip is set, then intersects `clips` (device units).
    // Leaves any text object; the colours and states are set anew after it.
    void restartClip(const QList<QPainterPath>& clips);

    void setFill(const QColor& color);        // alpha goes through setAlpha()
    void setStroke(const QPen& pen, double deviceScale);
    void setAlpha(int fill, int stroke, PdfAlphaStates& states);

    void writePoint(const QPointF& p);
    void writePath(const QPainterPath& path);
    // Fills and/or strokes the current path; ends it unpainted when neither.
    void paintPath(bool fill, bool stroke, bool oddEven);
    // Draws the image resource `name` onto the target parallelogram of the unit square:
    // `matrix` is its first four entries, `origin` where the unit square's origin lands.
    void drawImage(const QByteArray& name, const double (&matrix)[4], const QPointF& origin);

    // Text objects: the font and the line's position are written only when they change.
    void beginText();
    void endText();
    void setFont(const QByteArray& name, double size);
    // Moves to a new line at `at` (device units) under transform `t`: a step from the last
    // line when both are upright under the same scale, else a new matrix.
    void moveTextTo(const QTransform& t, const QPointF& at);
    // Appends raw bytes (glyph strings and their operators).
    void append(QByteArrayView bytes) { m_bytes.append(bytes); }
    void append(char c) { m_bytes.append(c); }
    void appendNumber(double value);
    // A glyph code as two raw bytes of a literal string, escaped where they must be.
    void appendGlyphCode(quint32 code)
    {
        for (char b : {char(code >> 8), char(code & 0xFF)}) {
            if (!isPlainStringByte(b)) {
                m_bytes.append('\\');
                b = b == '\r' ? 'r' : b == '\n' ? 'n' : b;
            }
            m_bytes.append(b);
        }
    }

private:
    QByteArray m_bytes;
    bool m_inText = false;
    QColor m_fillOut;
    bool m_fillSet = false;
    QByteArray m_strokeOut;
    QByteArray m_alphaOut;
    QByteArray m_textFont;       // empty: none set in this text object
    double m_textSize = 0;
    bool m_lineSet = false;      // a text line matrix is set in this text object
    QTransform m_lineTransform;  // the transform it was set under
    QPointF m_lineAt;            // its origin, device units
};

} // namespace tavrin::pdf
