/*
 * Writes the PDF operators of one page into a byte buffer and remembers what it last wrote, so
 * repeated settings cost nothing. A page runs from startPage() to finishPage() inside two nested
 * graphics levels: the outer holds the flipped coordinate system, the inner the clip, colours and
 * pen. Restoring the inner level undoes its settings, so the memory of them has to be wiped at the
 * same moment. Text operators go between beginText() and endText(), which keep their own memory of
 * font and line.
 */
#include "core/pdf/pdf_content.h"

#include "core/pdf/pdf_file_writer.h"

#include <QPainterPath>
#include <QPen>

#include <algorithm>

namespace tavrin::pdf {

namespace {

void appendColor(QByteArray& out, const QColor& color)
{
    appendNumber(out, color.red() / 255.0);
    out.append(' ');
    appendNumber(out, color.green() / 255.0);
    out.append(' ');
    appendNumber(out, color.blue() / 255.0);
}

} // namespace

// The matrix scales by `unit` and flips y. With a unit of 0.1 on a page 842 points tall, device
// point (100, 200) lands at (10, 822).
void PdfContent::startPage(double unit, double pageHeight)
{
    // The buffer keeps its room from page to page.
    m_bytes.resize(0);
    m_bytes.reserve(64 * 1024);
    m_bytes.append("q ");
    tavrin::pdf::appendNumber(m_bytes, unit);
    m_bytes.append(" 0 0 ");
    tavrin::pdf::appendNumber(m_bytes, -unit);
    m_bytes.append(" 0 ");
    tavrin::pdf::appendNumber(m_bytes, pageHeight);
    m_bytes.append(" cm\nq\n");
    // A new page begins with PDF's default state, so nothing remembered from the last page holds.
    m_inText = false;
    m_fillSet = false;
    m_strokeOut.clear();
    m_alphaOut.clear();
    m_textFont.clear();
}

void PdfContent::finishPage()
{
    // A text object has to be closed before its graphics level is restored.
    endText();
    m_bytes.append("Q\nQ\n");
}

// A PDF clip can only shrink, so the way to a wider one is to restore the inner level and open it
// again.
void PdfContent::restartClip(const QList<QPainterPath>& clips)
{
    endText();
    m_bytes.append("Q q\n");
    // The restore also undid the colours, pen and transparency. The font needs no reset here, as
    // beginText() forgets it.
    m_fillSet = false;
    m_strokeOut.clear();
    m_alphaOut.clear();
    for (const QPainterPath& clip : clips) {
        writePath(clip);
        // W only marks the path as a clip; the n after it ends the path unpainted and puts the
        // clip into force.
        m_bytes.append(clip.fillRule() == Qt::OddEvenFill ? "W* n\n" : "W n\n");
    }
}

// An empty key stands for fully opaque, which is also how a level starts, so opaque drawing writes
// nothing until something transparent came before it.
void PdfContent::setAlpha(int fill, int stroke, PdfAlphaStates& states)
{
    QByteArray key;
    if (fill < 255 || stroke < 255) {
        key = "/ca ";
        tavrin::pdf::appendNumber(key, fill / 255.0);
        key.append("/CA ");
        tavrin::pdf::appendNumber(key, stroke / 255.0);
    }
    if (key == m_alphaOut)
        return;
    // The lookup inserts a missing entry before the size is read, so the first state is named GS1.
    // Opaque gets explicit entries here because it must override the earlier state.
    QByteArray& name = states[key.isEmpty() ? QByteArray("/ca 1/CA 1") : key];
    if (name.isEmpty())
        name = "GS" + QByteArray::number(states.size());
    m_bytes.append('/' + name + " gs\n");
    m_alphaOut = key;
}

void PdfContent::setFill(const QColor& color)
{
    // Alpha is stripped before comparing, so two colours that differ only in transparency do not
    // write the fill again.
    const QColor opaque(color.red(), color.green(), color.blue());
    if (!m_fillSet || opaque != m_fillOut) {
        appendColor(m_bytes, opaque);
        m_bytes.append(" rg\n");
        m_fillOut = opaque;
        m_fillSet = true;
    }
}

// Builds the pen's whole setting as one string and compares that, so a change in any part writes
// all of it. The pen colour's alpha is ignored here.
void PdfContent::setStroke(const QPen& pen, double deviceScale)
{
    QByteArray s;
    appendColor(s, pen.color());
    s.append(" RG ");
    // A cosmetic pen's width is already in device units; other widths are scaled to them.
    const double width = pen.isCosmetic() ? pen.widthF() : pen.widthF() * deviceScale;
    tavrin::pdf::appendNumber(s, width);
    s.append(" w ");
    appendInt(s, pen.capStyle() == Qt::RoundCap ? 1 : pen.capStyle() == Qt::SquareCap ? 2 : 0);
    s.append(" J ");
    appendInt(s, pen.joinStyle() == Qt::RoundJoin ? 1 : pen.joinStyle() == Qt::BevelJoin ? 2 : 0);
    s.append(" j [");
    if (pen.style() != Qt::SolidLine) {
        // Dashes are given in pen widths.
        const double unit = std::max(width, 1.0);
        // With a width of 2, a pattern of 3 and 1 becomes 6 and 2. Pens thinner than one device
        // unit count as 1, so their dashes do not shrink away.
        for (qreal d : pen.dashPattern()) {
            tavrin::pdf::appendNumber(s, d * unit);
            s.append(' ');
        }
        s.append("] ");
        tavrin::pdf::appendNumber(s, pen.dashOffset() * unit);
    } else {
        s.append("] 0");
    }
    s.append(" d\n");
    if (s != m_strokeOut) {
        m_bytes.append(s);
        m_strokeOut = s;
    }
}

void PdfContent::appendNumber(double value)
{
    tavrin::pdf::appendNumber(m_bytes, value);
}

void PdfContent::writePoint(const QPointF& p)
{
    appendNumber(p.x());
    m_bytes.append(' ');
    appendNumber(p.y());
}

void PdfContent::writePath(const QPainterPath& path)
{
    const int count = path.elementCount();
    for (int i = 0; i < count; ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isMoveTo()) {
            writePoint(e);
            m_bytes.append(" m\n");
        } else if (e.isLineTo()) {
            writePoint(e);
            m_bytes.append(" l\n");
        } else if (e.isCurveTo() && i + 2 < count) {
            writePoint(e);
            m_bytes.append(' ');
            writePoint(path.elementAt(i + 1));
            m_bytes.append(' ');
            writePoint(path.elementAt(i + 2));
            m_bytes.append(" c\n");
            // Qt stores a cubic curve as three elements, the two control points and the end point,
            // so the two just used are skipped.
            i += 2;
        }
    }
}

void PdfContent::paintPath(bool fill, bool stroke, bool oddEven)
{
    if (fill && stroke)
        m_bytes.append(oddEven ? "B*\n" : "B\n");
    else if (fill)
        m_bytes.append(oddEven ? "f*\n" : "f\n");
    else if (stroke)
        m_bytes.append("S\n");
    else
        m_bytes.append("n\n");
}

// Has its own graphics level, so the matrix does not reach later drawing. Call endText() first,
// since neither that level nor the image operator may stand inside a text object.
void PdfContent::drawImage(const QByteArray& name, const double (&matrix)[4], const QPointF& origin)
{
    m_bytes.append("q ");
    for (double v : matrix) {
        appendNumber(v);
        m_bytes.append(' ');
    }
    writePoint(origin);
    m_bytes.append(" cm /" + name + " Do Q\n");
}

void PdfContent::beginText()
{
    if (!m_inText) {
        m_bytes.append("BT\n");
        m_inText = true;
        // The line matrix starts anew in each text object. The font is forgotten too, because a
        // restore between two text objects may have undone it.
        m_textFont.clear();
        m_lineSet = false;
    }
}

void PdfContent::endText()
{
    if (m_inText) {
        m_bytes.append("ET\n");
        m_inText = false;
    }
}

void PdfContent::setFont(const QByteArray& name, double size)
{
    if (name == m_textFont && size == m_textSize)
        return;
    m_bytes.append('/');
    m_bytes.append(name);
    m_bytes.append(' ');
    appendNumber(size);
    m_bytes.append(" Tf\n");
    m_textFont = name;
    m_textSize = size;
}

void PdfContent::moveTextTo(const QTransform& t, const QPointF& at)
{
    // Text space is the font's, y up.
    if (m_lineSet && t.m12() == 0 && t.m21() == 0 && t.m11() == m_lineTransform.m11()
        && t.m22() == m_lineTransform.m22() && m_lineTransform.m12() == 0 && m_lineTransform.m21() == 0) {
        // The step is divided by the scale to get text units, with y turned round. At scale 10,
        // going from (100, 200) to (150, 260) writes 5 and -6.
        appendNumber((at.x() - m_lineAt.x()) / t.m11());
        m_bytes.append(' ');
        appendNumber((at.y() - m_lineAt.y()) / -t.m22());
        m_bytes.append(" Td");
    } else {
        // Negating the second row turns the glyphs' upward y against the page's downward one, so
        // they stand upright.
        for (double v : {t.m11(), t.m12(), -t.m21(), -t.m22()}) {
            appendNumber(v);
            m_bytes.append(' ');
        }
        writePoint(at);
        m_bytes.append(" Tm");
        m_lineTransform = t;
        m_lineSet = true;
    }
    // Kept in both cases, because the next step counts from the start of this line and not from
    // the end of its text.
    m_lineAt = at;
}

} // namespace tavrin::pdf
