#pragma once

#include "core/platform/plugins.h"
#include "features/products/models/product.h"

#include <QByteArray>
#include "core/widgets/kervo_dialog.h"
#include <QList>
#include <QSet>
#include <QString>

#include <functional>

class QComboBox;
class QLabel;

namespace tavrin {

class PdfPreviewPanel;

// Printable product catalogue and QR menu of the chosen products, with a live preview.
class ProductCatalogPrintModal : public KervoDialog {
    Q_OBJECT
public:
    static inline const QString kPaperA4 = QStringLiteral("A4");
    static inline const QString kPaperLetter = QStringLiteral("Letter");
    static inline const QString kPaper80mm = QStringLiteral("80mm");
    static inline const QString kFileName = QStringLiteral("Product_Catalog_Menu.pdf");

    // The numbers of a sheet layout.
    struct SheetPlan {
        qreal letterheadEstimate = 0;
        int rowsPerPage = 1;
        int cardsPerPage = 1;
        qreal pictureWidth = 0;
        int pageCount = 1;
    };
    static SheetPlan planSheets(const QSizeF& sheet, int cardsPerRow, int productCount, bool hasLogo,
                                bool hasTagline, bool hasContact);
    static PageFormat pageFormat(const QString& paper);
    // Work done and the whole work of a build; may throw to stop it (a cancel).
    using Progress = std::function<void(qint64 done, qint64 total)>;
    // The catalogue PDF; branding and pictures are read from disk at every call.
    static QByteArray generate(const QList<Product>& products, const QString& paper, int cardsPerRow,
                               const Progress& progress = {});
    // Sheet page `page` (from 0) of that catalogue alone, as a one-page PDF: its products'
    // pictures only are read. Not for the roll, which is one page.
    static QByteArray generateSheetPage(const QList<Product>& products, const QString& paper, int cardsPerRow,
                                        int page);
    // From this many products on, sheets are previewed page by page, those in view first, and
    // the whole document is built only to print or share it.
    static constexpr int kPagedFrom = 200;

    // The listed products whose ids are ticked, in list order.
    static QList<Product> selectTicked(const QList<Product>& listed, const QSet<qint64>& tickedIds);

    explicit ProductCatalogPrintModal(QList<Product> selectedProducts, QWidget* parent = nullptr);

    QString paper() const { return m_paper; }
    int cardsPerRow() const { return m_cardsPerRow; }
    void setPaper(const QString& paper);
    void setCardsPerRow(int count);
    PdfPreviewPanel* previewPanel() const { return m_preview; }

private:
    void regenerate();

    QList<Product> m_products;
    QString m_paper = kPaperA4;
    int m_cardsPerRow = 3;
    QComboBox* m_paperBox = nullptr;
    QComboBox* m_perRowBox = nullptr;
    QLabel* m_perRowLabel = nullptr;
    PdfPreviewPanel* m_preview = nullptr;
};

} // namespace tavrin
