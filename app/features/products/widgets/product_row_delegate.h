#pragma once

#include <QAbstractItemDelegate>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QRect>
#include <array>

namespace tavrin {

struct Product;

// Paints one product of the products screen: a table row on wide screens, a card on narrow
// ones. Also answers where its checkbox and its four action buttons are, so the view can hit
// them without a widget per row.
class ProductRowDelegate : public QAbstractItemDelegate {
    Q_OBJECT
public:
    enum class Mode { Wide, Narrow };
    enum class Action { ProfitSharing = 0, QrCode, Edit, Delete };
    static constexpr int kActionCount = 4;
    static constexpr int kWideRowHeight = 78;
    static constexpr int kCardHeight = 196;
    static constexpr int kCardGap = 10; // between narrow cards

    static inline const QString kStockCaption = QStringLiteral("Stock");
    static inline const QString kCapitalCaption = QStringLiteral("Capital Cost");
    static inline const QString kSellingCaption = QStringLiteral("Selling Price");
    static inline const QString kTipProfitSharing = QStringLiteral("Manage Profit Sharing");
    static inline const QString kTipQr = QStringLiteral("Generate QR Code");
    static inline const QString kTipEdit = QStringLiteral("Edit Product");
    static inline const QString kTipDelete = QStringLiteral("Delete Product");

    explicit ProductRowDelegate(QObject* parent = nullptr);

    void setMode(Mode mode) { m_mode = mode; }
    Mode mode() const { return m_mode; }
    // The row under the mouse and which of its buttons (-1 none), for the hover looks.
    void setHover(int row, int action) { m_hoverRow = row; m_hoverAction = action; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Where the buttons and the checkbox of an item painted into `item` are.
    std::array<QRect, kActionCount> actionRects(const QRect& item) const;
    QRect checkboxRect(const QRect& item) const;
    static QString actionTooltip(Action action);
    // The columns of a wide row painted into `item`: name, stock, capital, selling price.
    struct WideColumns {
        QRect name, stock, capital, selling;
    };
    WideColumns wideColumns(const QRect& item) const;

    // Texts of a row.
    static QString stockText(qint64 stock);
    static bool stockIsLow(qint64 stock) { return stock <= 5; }
    // "+PHP <difference> (<percent>%)": the plus also stands before a negative difference.
    static QString marginText(double capital, double price);

private:
    void paintWide(QPainter* p, const QRect& r, const Product& product, bool selected, bool hover,
                   int hoverAction) const;
    void paintNarrow(QPainter* p, const QRect& r, const Product& product, bool selected, bool hover,
                     int hoverAction) const;
    void paintCheckbox(QPainter* p, const QRect& r, bool checked) const;
    void paintActions(QPainter* p, const QRect& item, int hoverAction) const;
    // Code badge then the category; returns nothing, paints within `r`.
    void paintCodeLine(QPainter* p, const QRect& r, const Product& product) const;
    // Caption over value (over an optional margin line), aligned left or right; a value or
    // margin wider than `r` is drawn in a smaller font (never cut while 8 px can hold it).
    void paintFigure(QPainter* p, const QRect& r, const QString& caption, const QString& value,
                     const QColor& valueColor, Qt::Alignment align, const QString& margin) const;

    Mode m_mode = Mode::Wide;
    int m_hoverRow = -1;
    int m_hoverAction = -1;
    QFont m_nameFont, m_badgeFont, m_smallFont, m_captionFont, m_valueFont, m_priceFont, m_marginFont;
    QIcon m_fallback;
    std::array<QPixmap, kActionCount> m_actionIcons;
    QPixmap m_tick;
};

} // namespace tavrin
