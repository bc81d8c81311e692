#pragma once

#include "core/theme/palette/kervo_colors.h"

#include <QColor>
#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QList>
#include <QMarginsF>
#include <QRectF>
#include <QString>
#include <QTextLayout>

#include <memory>
#include <utility>
#include <vector>

class QPainter;

namespace tavrin::pdf {

// Layout works in points; documents are painted on a high-resolution device so that small
// font sizes keep their exact size (a 72 dpi device rounds them to whole pixels).
constexpr double kDeviceDpi = 1200.0;
constexpr double kDeviceScale = kDeviceDpi / 72.0; // device units per point
// Slack when comparing lengths in points: measured text is not exact to the last digit.
constexpr qreal kLengthEpsilon = 0.01;

class Element;
using ElementPtr = std::shared_ptr<Element>;

// A block of the layout: measured at a width (height cached), then painted into a rectangle.
class Element : public std::enable_shared_from_this<Element> {
public:
    virtual ~Element() = default;
    // Height at the given width; also lays the element out for paint().
    virtual qreal measure(qreal width) = 0;
    // Width the element would take without constraint (fixed-size elements report their size).
    virtual qreal naturalWidth() { return 0; }
    // Paints into rect (rect.width() is the measured width, rect.height() its height or more).
    virtual void paint(QPainter& painter, const QRectF& rect) = 0;
    // Flowing documents: splits into a head fitting `available` and the rest. The default
    // cannot split: {nullptr, self}. An element that fits whole returns {self, nullptr}.
    virtual std::pair<ElementPtr, ElementPtr> split(qreal width, qreal available);
    // Whether split() can do better than {nullptr, self}. A flow asks such an element to split
    // instead of measuring it whole, so a long table is measured one row at a time, once.
    virtual bool canSplit() const { return false; }
    // Units of work for progress reports (table rows; 1 for anything else).
    virtual qint64 workUnits() const { return 1; }
    // Flexible vertical space inside a column of fixed height.
    virtual bool isExpanding() const { return false; }
    qreal measuredHeight() const { return m_height; }

protected:
    qreal m_height = 0;
};

struct TextStyle {
    qreal size = 8;
    bool bold = false;
    QColor color = kervoColor(KervoColors::ink);
    Qt::Alignment align = Qt::AlignLeft;
    int maxLines = 0;            // 0 = as many as needed; the rest is cut off
    // One line, whole: when the text is wider than its room the font gets smaller instead
    // (amounts must never wrap or lose digits).
    bool shrinkToFit = false;
};

QFont pdfFont(qreal sizePt, bool bold);

// One line of simple text (Latin letters, digits, punctuation, currency signs) in the
// document font, set from the font's own glyphs and kerned advances without a layout engine.
struct SimpleLine {
    QGlyphRun run;     // positions from the line's start on the baseline, device units
    qreal width = 0;   // without trailing spaces, device units
    qreal ascent = 0;
    qreal height = 0;  // as a layout's line of the same font
    qreal size = -1;
};
// Whether the text can be set as a simple line; fills `line` when it can.
bool simpleLine(const QString& text, qreal sizePt, bool bold, SimpleLine& line);
// Width of a single unwrapped line, in points.
qreal textWidth(const QString& text, qreal sizePt, bool bold);
// The largest size, at most sizePt, at which the text fits `width` on one line.
qreal sizeToFit(const QString& text, qreal sizePt, bool bold, qreal width);

class Text : public Element {
public:
    Text(QString text, TextStyle style) : m_text(std::move(text)), m_style(std::move(style)) {}
    qreal measure(qreal width) override;
    qreal naturalWidth() override;
    void paint(QPainter& painter, const QRectF& rect) override;
    // Paints at `rect` with a painter already scaled to device units (1 / kDeviceScale of the
    // layout's points) whose pen has the text's colour: a table paints all its cells in one
    // painter state instead of saving and restoring it for each.
    void paintInDeviceUnits(QPainter& painter, const QRectF& rect);
    const QColor& color() const { return m_style.color; }
    // Whether the last measure set it as a simple line, without a layout engine.
    bool isSimpleLine() const { return m_useSimple; }
    int lineCount() const { return m_visibleLines; }
    const QString& text() const { return m_text; }
    // The text as laid out at the last measured width: ends with an ellipsis when cut.
    const QString& shownText() const { return m_shown; }
    // The font size used at the last measured width (smaller than the style's when shrunk).
    qreal fittedSize() const { return m_fittedSize; }

private:
    // Lays `shown` out in lines of `lineWidth` device units up to the line limit; the height.
    qreal layOut(const QString& shown, const QFont& font, qreal lineWidth);
    QTextLayout& prepareLayout(const QString& shown, const QFont& font);
    // Whether the text is a simple line at this size (kept in m_simple).
    bool simple(qreal size);
    void drawLines(QPainter& painter, const QPointF& at);

    QString m_text;
    QString m_shown;
    TextStyle m_style;
    std::unique_ptr<QTextLayout> m_layout;
    int m_visibleLines = 0;
    qreal m_width = -1;
    qreal m_fittedSize = 0;
    qreal m_naturalWidth = -1;
    bool m_measured = false;
    enum class SimpleState { Unknown, Yes, No };
    SimpleState m_simpleState = SimpleState::Unknown;
    SimpleLine m_simple;
    bool m_useSimple = false; // the last measure set it as a simple line
};

class Spacer : public Element {
public:
    explicit Spacer(qreal height) : m_fixed(height) {}
    qreal measure(qreal) override { return m_height = m_fixed; }
    void paint(QPainter&, const QRectF&) override {}

private:
    qreal m_fixed;
};

// Takes whatever height is left in a column of fixed height.
class Expander : public Element {
public:
    qreal measure(qreal) override { return m_height = 0; }
    void paint(QPainter&, const QRectF&) override {}
    bool isExpanding() const override { return true; }
};

// Vertical stack; with a fixed height, expanders share the space left over.
class Column : public Element {
public:
    Column() = default;
    explicit Column(QList<ElementPtr> children) : m_children(std::move(children)) {}
    Column& add(ElementPtr e) { m_children.append(std::move(e)); return *this; }
    void setFixedHeight(qreal h) { m_fixedHeight = h; }
    // A split must carry at least part of child `index` onto the first page (keeps a title
    // with the start of its table).
    void keepHeadThrough(int index) { m_keepThrough = index; }
    qreal measure(qreal width) override;
    qreal naturalWidth() override;
    void paint(QPainter& painter, const QRectF& rect) override;
    std::pair<ElementPtr, ElementPtr> split(qreal width, qreal available) override;
    bool canSplit() const override { return true; }
    qint64 workUnits() const override;
    const QList<ElementPtr>& children() const { return m_children; }

private:
    QList<ElementPtr> m_children;
    qreal m_fixedHeight = -1;
    int m_keepThrough = 0;
};

// Horizontal arrangement: fixed widths first, then natural widths, then flexible shares
// divide what is left.
class Row : public Element {
public:
    struct Item {
        ElementPtr element;
        qreal fixedWidth = -1;   // >= 0: this width
        qreal flex = 0;          // > 0: share of the width left over
        Qt::Alignment valign = Qt::AlignTop;
        qreal width = 0;         // laid out
    };
    Row& fixed(ElementPtr e, qreal width, Qt::Alignment valign = Qt::AlignTop);
    Row& flex(ElementPtr e, qreal share, Qt::Alignment valign = Qt::AlignTop);
    Row& natural(ElementPtr e, Qt::Alignment valign = Qt::AlignTop);
    qreal measure(qreal width) override;
    qreal naturalWidth() override;
    void paint(QPainter& painter, const QRectF& rect) override;
    const std::vector<Item>& items() const { return m_items; }

private:
    std::vector<Item> m_items;
};

// Centres a child of natural width horizontally.
class Center : public Element {
public:
    explicit Center(ElementPtr child) : m_child(std::move(child)) {}
    qreal measure(qreal width) override;
    qreal naturalWidth() override { return m_child->naturalWidth(); }
    void paint(QPainter& painter, const QRectF& rect) override;

private:
    ElementPtr m_child;
    qreal m_childWidth = 0;
};

// Inner space around a child.
class Padding : public Element {
public:
    Padding(ElementPtr child, QMarginsF margins) : m_child(std::move(child)), m_margins(margins) {}
    qreal measure(qreal width) override;
    qreal naturalWidth() override;
    void paint(QPainter& painter, const QRectF& rect) override;

private:
    ElementPtr m_child;
    QMarginsF m_margins;
};

// Horizontal rule centred in a strip (16 pt unless given).
class Rule : public Element {
public:
    Rule(qreal thickness, bool dashed = false, QColor color = kervoColor(KervoColors::ink), qreal strip = 16)
        : m_thickness(thickness), m_dashed(dashed), m_color(std::move(color)), m_strip(strip) {}
    qreal measure(qreal) override { return m_height = m_strip; }
    void paint(QPainter& painter, const QRectF& rect) override;

private:
    qreal m_thickness;
    bool m_dashed;
    QColor m_color;
    qreal m_strip;
};

struct BoxStyle {
    qreal borderWidth = 1.2;
    QColor borderColor = kervoColor(KervoColors::ink);
    qreal radius = 4;
    QColor fill = Qt::transparent;
    QMarginsF padding;
    qreal fixedWidth = -1;   // -1: the available width
    qreal fixedHeight = -1;  // -1: the child's height plus padding
};

// A bordered, optionally filled, rounded box around a child.
class Box : public Element {
public:
    Box(ElementPtr child, BoxStyle style) : m_child(std::move(child)), m_style(std::move(style)) {}
    qreal measure(qreal width) override;
    qreal naturalWidth() override;
    void paint(QPainter& painter, const QRectF& rect) override;

private:
    ElementPtr m_child;
    BoxStyle m_style;
    qreal m_width = 0;
};

// A picture in a box of fixed height (and fixed or available width): fitted whole and centred,
// or covering the box and cropped.
class Image : public Element {
public:
    enum class Mode { Fit, Cover };
    Image(QImage image, qreal width, qreal height, Mode mode, qreal radius = 0,
          QColor background = Qt::transparent)
        : m_image(std::move(image)), m_fixedWidth(width), m_boxHeight(height), m_mode(mode),
          m_radius(radius), m_background(std::move(background)) {}
    qreal measure(qreal) override { return m_height = m_boxHeight; }
    qreal naturalWidth() override { return m_fixedWidth; }
    void paint(QPainter& painter, const QRectF& rect) override;

private:
    QImage m_image;
    qreal m_fixedWidth;
    qreal m_boxHeight;
    Mode m_mode;
    qreal m_radius;
    QColor m_background;
};

// Black QR code of a text at a square size.
class QrCode : public Element {
public:
    QrCode(QString text, qreal side) : m_text(std::move(text)), m_side(side) {}
    qreal measure(qreal) override { return m_height = m_side; }
    qreal naturalWidth() override { return m_side; }
    void paint(QPainter& painter, const QRectF& rect) override;

private:
    QString m_text;
    qreal m_side;
};

// Table with proportional columns, a shaded header row repeated on every page it spans,
// cell lines around every cell and top-aligned cells. Each row is laid out once: split() walks
// the rows' heights, measuring only the rows it reaches, and the pieces it returns share the
// rows and keep the layouts already made.
class Table : public Element {
public:
    struct Cell {
        QString text;
        bool bold = false;
    };
    struct TableRow {
        QList<Cell> cells;
        qreal fontSize = -1;   // -1: the table's body size
        qreal padding = -1;    // -1: the table's body padding
        bool bold = false;
    };
    struct Style {
        qreal headerSize = 8.5;
        qreal headerPadding = 6;
        QColor headerFill = kervoColor(KervoColors::printHeaderFill);
        qreal bodySize = 8.5;
        qreal bodyPadding = 6;
        QColor lineColor = kervoColor(KervoColors::printRule);
        qreal lineWidth = 0.5;
    };

    Table(QList<qreal> shares, QStringList headers, QList<Qt::Alignment> alignments, Style style);
    // Rows are added before the table is split.
    void addRow(TableRow row);
    void reserveRows(qsizetype count);
    int rowCount() const { return int(m_end - m_begin); }
    qreal measure(qreal width) override;
    void paint(QPainter& painter, const QRectF& rect) override;
    std::pair<ElementPtr, ElementPtr> split(qreal width, qreal available) override;
    bool canSplit() const override { return true; }
    qint64 workUnits() const override { return rowCount(); }
    // Laid out row heights (header first).
    const QList<qreal>& rowHeights() const { return m_rowHeights; }

    // The text elements of one row as the table lays it out at that width, for measuring
    // rows the way a table does (benchmarks compare against it).
    static std::vector<std::shared_ptr<Text>> cellTexts(const QList<Cell>& cells, qreal size, bool bold,
                                                        const QList<Qt::Alignment>& alignments);

private:
    struct LaidRow {
        std::vector<std::shared_ptr<Text>> texts;
        qreal height = 0;
        qreal padding = 0;
        bool header = false;
    };
    struct Shared {
        QList<qreal> shares;
        QStringList headers;
        QList<Qt::Alignment> alignments;
        Style style;
        std::vector<TableRow> rows;
        // Short body texts that repeat down a column (a cashier, a method, "-") are laid out
        // once per column and width and drawn wherever they appear.
        struct Repeated {
            qreal width = -1;
            QHash<QString, std::shared_ptr<Text>> texts;
        };
        std::vector<Repeated> repeated;
    };
    Table(std::shared_ptr<Shared> shared, size_t begin, size_t end);
    LaidRow layRow(const TableRow* row, const QList<Cell>& cells, qreal size, qreal padding, bool bold,
                   bool header, const QList<qreal>& widths);
    // Lays out the header and rows [m_begin, m_begin + count) at `width`, keeping what was
    // already laid out at that width.
    void layThrough(qreal width, size_t count);
    QList<qreal> columnWidths(qreal width) const;

    std::shared_ptr<Shared> m_shared;
    size_t m_begin = 0;
    size_t m_end = 0;
    qreal m_laidWidth = -1;
    LaidRow m_header;
    std::vector<LaidRow> m_laid; // rows m_begin.. in order, as far as laid out
    QList<qreal> m_rowHeights;
    QList<qreal> m_widths;
};

// Shorthands.
inline std::shared_ptr<Text> text(const QString& t, TextStyle s) { return std::make_shared<Text>(t, std::move(s)); }
inline ElementPtr spacer(qreal h) { return std::make_shared<Spacer>(h); }
inline ElementPtr padded(ElementPtr e, qreal top, qreal bottom, qreal left = 0, qreal right = 0)
{
    return std::make_shared<Padding>(std::move(e), QMarginsF(left, top, right, bottom));
}

} // namespace tavrin::pdf
