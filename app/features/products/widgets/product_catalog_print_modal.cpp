/*
 * Lays out a product catalogue as PDF, either as sheets holding a grid of cards or as one roll
 * page, and runs the dialog that previews it. planSheets turns the sheet size, the cards per row
 * and the branding present into rows, cards and pages. The full document, the single-page build
 * and the preview's page count go through that plan, so a page number means the same slice of
 * products in each. The dialog holds the products, the paper and the cards per row, and a change
 * to either option ends in regenerate, which gives the preview closures working on copies of that
 * state.
 */
#include "product_catalog_print_modal.h"

#include "core/theme/kervo_theme.h"

#include "core/format.h"
#include "core/wording.h"
#include "core/pdf/branding.h"
#include "core/pdf/page_formats.h"
#include "core/pdf/pdf_document_builder.h"
#include "core/theme/palette/kervo_colors.h"
#include "core/widgets/pdf_preview_panel.h"
#include "core/texts.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tavrin {

using namespace pdf;

namespace {

const QString kCatalogTitle = QStringLiteral("PRODUCT CATALOG & QR MENU");
const QString kScanHint = QStringLiteral("  |  Scan QR code with POS scanner or phone to add item");
const QString kNoProducts = QStringLiteral("No products selected for catalog.");
const QString kNoImage = QStringLiteral("No Image");
const QString kPriceLabel = QStringLiteral("PRICE");
const QString kSelectedProduct = QStringLiteral("selected product");
const QString kSelectedProducts = QStringLiteral("selected products");

// These colours are taken once, when the constants are initialised, while the ink default in ts is
// asked for at each call.
const QColor kGrey = kervoColor(KervoColors::printCaption);
const QColor kLightGrey = kervoColor(KervoColors::printRuleFaint);
const QColor kPaleGrey = kervoColor(KervoColors::printPaleFill);
const QColor kDarkBlue = kervoColor(KervoColors::printAccent);

// metricsFor fills these by position, so moving or inserting a field shifts the numbers in each of
// its cases.
struct CardMetrics {
    qreal cardHeight, pictureHeight, qrSide, gap, nameSize, priceSize, padding;
};

// The default case serves three cards per row and also takes any count outside 1 to 4. cardHeight
// plus gap is the height that planSheets reckons for one row, so a change here moves the page
// breaks as well.
CardMetrics metricsFor(int perRow)
{
    switch (perRow) {
    case 1: return {300, 160, 56, 12, 13, 15, 12};
    case 2: return {280, 145, 48, 12, 11.5, 13, 10};
    case 4: return {162, 58, 36, 8, 9, 10, 7};
    default: return {205, 85, 42, 10, 10.5, 12, 9};
    }
}

struct CatalogItem {
    Product product;
    QImage image;
};

TextStyle ts(qreal size, bool bold = false, QColor color = kervoColor(KervoColors::ink),
             Qt::Alignment align = Qt::AlignHCenter, int maxLines = 0)
{
    return TextStyle{size, bold, std::move(color), align, maxLines};
}

// A price stays whole on one line: a narrow card gets a smaller font, never a cut number.
TextStyle priceStyle(qreal size)
{
    TextStyle s = ts(size, true, kDarkBlue, Qt::AlignLeft, 1);
    s.shrinkToFit = true;
    return s;
}

// Stacks picture, name and code from the top and sets price and QR code at the bottom of a card of
// fixed height. The fixed height is what lets planSheets count rows without measuring any text,
// which is why the name is held to two lines and the code line to one.
ElementPtr sheetCard(const CatalogItem& item, int perRow, const CardMetrics& m)
{
    auto col = std::make_shared<pdf::Column>();
    if (!item.image.isNull()) {
        col->add(std::make_shared<pdf::Image>(item.image, -1, m.pictureHeight, pdf::Image::Mode::Cover, 8, kPaleGrey));
    } else {
        auto inner = std::make_shared<pdf::Column>(QList<ElementPtr>{
            std::make_shared<Expander>(), text(kNoImage, ts(9, false, kGrey)), std::make_shared<Expander>()});
        // The placeholder takes the same height as a picture, so names line up across a row that
        // mixes both.
        BoxStyle area;
        area.borderWidth = 0;
        area.radius = 8;
        area.fill = kPaleGrey;
        area.fixedHeight = m.pictureHeight;
        col->add(std::make_shared<pdf::Box>(inner, area));
    }
    col->add(spacer(5));
    col->add(text(item.product.name, ts(m.nameSize, true, kervoColor(KervoColors::ink), Qt::AlignLeft, 2)));
    col->add(text(QStringLiteral("Code: ") + item.product.code + QStringLiteral(" (") + item.product.category
                      + QStringLiteral(")"),
                  ts(perRow == 4 ? 7 : 8, false, kGrey, Qt::AlignLeft, 1)));
    // Takes up the spare height, so the price and QR code sit on the card's lower edge whether the
    // name needs one line or two.
    col->add(std::make_shared<Expander>());

    auto price = std::make_shared<pdf::Column>(QList<ElementPtr>{
        text(kPriceLabel, ts(perRow == 4 ? 6.5 : 7.5, false, kGrey, Qt::AlignLeft, 1)),
        text(formatMoney(item.product.sellingPrice), priceStyle(m.priceSize))});
    BoxStyle qrFrame;
    qrFrame.borderWidth = 0.5;
    qrFrame.borderColor = kLightGrey;
    qrFrame.radius = 4;
    qrFrame.padding = QMarginsF(2, 2, 2, 2);
    // The frame's width is the code plus padding and border on both sides: at three per row, 42 +
    // 4 + 1 = 47.
    qrFrame.fixedWidth = m.qrSide + 2 * 2 + 2 * 0.5;
    auto last = std::make_shared<pdf::Row>();
    last->flex(price, 1, Qt::AlignBottom);
    last->natural(std::make_shared<pdf::Box>(std::make_shared<QrCode>(item.product.code, m.qrSide), qrFrame),
                  Qt::AlignBottom);
    col->add(last);

    BoxStyle card;
    card.borderWidth = 0.8;
    card.borderColor = kLightGrey;
    card.radius = 10;
    card.padding = QMarginsF(m.padding, m.padding, m.padding, m.padding);
    card.fixedHeight = m.cardHeight;
    // The column must be told the height left inside the card, or the expander above would have no
    // spare space to fill. At three per row that is 205 - 18 - 1.6 = 185.4.
    col->setFixedHeight(m.cardHeight - 2 * m.padding - 2 * card.borderWidth);
    return std::make_shared<pdf::Box>(col, card);
}

ElementPtr sheetPage(const Branding& brand, const QList<CatalogItem>& chunk, int page, int pages,
                     int perRow, const CardMetrics& m)
{
    auto col = std::make_shared<pdf::Column>();
    addLetterhead(*col, brand, LetterheadStyle{48, 4, 16, 9.5, 8});
    col->add(spacer(2));
    col->add(text(kCatalogTitle, ts(11, true)));
    col->add(text(QStringLiteral("Page %1 of %2").arg(page).arg(pages) + kScanHint, ts(8)));
    col->add(spacer(10));
    col->add(std::make_shared<pdf::Rule>(0.8, false, kLightGrey, 0.8));
    col->add(spacer(10));

    if (chunk.isEmpty()) {
        col->add(spacer(40));
        col->add(text(kNoProducts, ts(11, false, kGrey)));
        return col;
    }
    // Each pass sets one row of the grid. Places past the end of the chunk get a blank of card
    // height with the same flex share, so a short last row keeps its column widths: five products
    // at three per row give two cards and one blank in the second row.
    for (int start = 0; start < chunk.size(); start += perRow) {
        auto row = std::make_shared<pdf::Row>();
        for (int c = 0; c < perRow; ++c) {
            const int i = start + c;
            row->flex(i < chunk.size() ? sheetCard(chunk[i], perRow, m) : spacer(m.cardHeight), 1);
            if (c < perRow - 1)
                row->fixed(spacer(0), m.gap);
        }
        col->add(row);
        // The gap follows the last row too, matching the cardHeight + gap per row in planSheets.
        col->add(spacer(m.gap));
    }
    return col;
}

// Puts all the products on one page, one below another, so there is no page number and no card
// grid. A product without a picture simply starts with its name, since blocks here have no common
// height to keep.
ElementPtr rollPage(const Branding& brand, const QList<CatalogItem>& items)
{
    auto col = std::make_shared<pdf::Column>();
    // The roll prints the bare phone number.
    addLetterhead(*col, brand, LetterheadStyle{48, 4, 12, 8, 7.5, false});
    col->add(spacer(2));
    col->add(text(kCatalogTitle, ts(9, true)));
    col->add(spacer(4));
    col->add(std::make_shared<pdf::Rule>(0.5));

    for (const CatalogItem& item : items) {
        auto block = std::make_shared<pdf::Column>();
        if (!item.image.isNull()) {
            block->add(std::make_shared<Center>(std::make_shared<pdf::Image>(item.image, 100, 80, pdf::Image::Mode::Cover, 6)));
            block->add(spacer(4));
        }
        block->add(text(item.product.name, ts(11, true)));
        block->add(text(QStringLiteral("Code: ") + item.product.code, ts(8.5, false, kGrey)));
        block->add(spacer(4));
        TextStyle price = priceStyle(13);
        // priceStyle aligns left for the cards; the roll centres its text.
        price.align = Qt::AlignHCenter;
        block->add(text(formatMoney(item.product.sellingPrice), price));
        block->add(spacer(6));
        block->add(std::make_shared<Center>(std::make_shared<QrCode>(item.product.code, 55)));
        BoxStyle frame;
        frame.borderWidth = 0.5;
        frame.borderColor = kLightGrey;
        frame.radius = 6;
        frame.padding = QMarginsF(6, 6, 6, 6);
        col->add(padded(std::make_shared<pdf::Box>(block, frame), 6, 6));
    }
    return col;
}

} // namespace

// Works from an estimate of the letterhead, not a measured one. For a sheet 842 pt high with logo,
// tagline and contact at three per row, the estimate is 130 + 14 + 12 = 156, and (842 - 48 - 156)
// / (205 + 10) is 2.97, so 2 rows and 6 cards a page; 13 products then need (13 + 5) / 6 = 3
// pages. The 48 is the 24 pt margin of sheetFormat on two sides, so both must change together.
// perRow must be at least 1, as it is a divisor.
ProductCatalogPrintModal::SheetPlan ProductCatalogPrintModal::planSheets(const QSizeF& sheet, int perRow,
                                                                         int productCount, bool hasLogo,
                                                                         bool hasTagline, bool hasContact)
{
    const CardMetrics m = metricsFor(perRow);
    SheetPlan plan;
    plan.letterheadEstimate = (hasLogo ? 130 : 78) + (hasTagline ? 14 : 0) + (hasContact ? 12 : 0);
    const int rows = int(std::floor((sheet.height() - 48 - plan.letterheadEstimate) / (m.cardHeight + m.gap)));
    // At least one row is kept even when the estimate leaves no room, because cardsPerPage divides
    // below.
    plan.rowsPerPage = std::clamp(rows, 1, 10);
    plan.cardsPerPage = plan.rowsPerPage * perRow;
    plan.pictureWidth = (sheet.width() - 48 - (perRow - 1) * m.gap) / perRow - 2 * m.padding;
    // Rounds up, and gives an empty catalogue one page, on which sheetPage prints its notice.
    plan.pageCount = std::max(1, (productCount + plan.cardsPerPage - 1) / plan.cardsPerPage);
    return plan;
}

// A paper name that is neither Letter nor 80mm falls through to A4.
PageFormat ProductCatalogPrintModal::pageFormat(const QString& paper)
{
    if (paper == kPaperLetter)
        return page_formats::catalogueLetter();
    if (paper == kPaper80mm)
        return page_formats::roll80mm();
    return page_formats::catalogueA4();
}

namespace {

// Keeps the products' order and loads each picture at once, so callers pass just the products of
// the page they are about to draw where they can.
QList<CatalogItem> catalogItems(const QList<Product>& products)
{
    QList<CatalogItem> items;
    items.reserve(products.size());
    for (const Product& p : products)
        items.append(CatalogItem{p, loadImageQuietly(p.imagePath.value_or(QString()))});
    return items;
}

// The content keeps 24 pt from every edge of the sheet.
PageFormat sheetFormat(const QString& paper)
{
    PageFormat sheet = ProductCatalogPrintModal::pageFormat(paper);
    sheet.marginsPt = QMarginsF(24, 24, 24, 24);
    return sheet;
}

ProductCatalogPrintModal::SheetPlan planFor(const PageFormat& sheet, const Branding& brand, int perRow, qsizetype count)
{
    return ProductCatalogPrintModal::planSheets(sheet.sizePt, perRow, int(count), !brand.logo.isNull(),
                                                !brand.tagline.isEmpty(),
                                                !brand.address.isEmpty() || !brand.phone.isEmpty());
}

} // namespace

// On sheets the pictures are loaded one page's slice at a time; the roll needs them all together.
QByteArray ProductCatalogPrintModal::generate(const QList<Product>& products, const QString& paper, int perRow,
                                              const Progress& progress)
{
    perRow = std::clamp(perRow, 1, 4);
    const Branding brand = Branding::load();
    PdfDocumentBuilder builder;
    builder.setProgress(progress);
    const PageFormat format = pageFormat(paper);
    // The roll leaves before sheetFormat, which would put the sheet margins on it, and before the
    // plan, which has no meaning for a single page.
    if (format.roll) {
        builder.addPage(format, rollPage(brand, catalogItems(products)));
        return builder.save();
    }
    const PageFormat sheet = sheetFormat(paper);
    const SheetPlan plan = planFor(sheet, brand, perRow, products.size());
    const CardMetrics m = metricsFor(perRow);
    for (int page = 0; page < plan.pageCount; ++page) {
        const QList<CatalogItem> chunk = catalogItems(products.mid(page * plan.cardsPerPage, plan.cardsPerPage));
        builder.addPage(sheet, sheetPage(brand, chunk, page + 1, plan.pageCount, perRow, m));
    }
    return builder.save();
}

// Plans with the full product count although one page is drawn, so that both the slice and the
// "Page x of y" line agree with generate. A page number out of range is moved to the nearest
// existing page.
QByteArray ProductCatalogPrintModal::generateSheetPage(const QList<Product>& products, const QString& paper,
                                                       int perRow, int page)
{
    perRow = std::clamp(perRow, 1, 4);
    const Branding brand = Branding::load();
    const PageFormat sheet = sheetFormat(paper);
    const SheetPlan plan = planFor(sheet, brand, perRow, products.size());
    page = std::clamp(page, 0, plan.pageCount - 1);
    PdfDocumentBuilder builder;
    builder.addPage(sheet, sheetPage(brand, catalogItems(products.mid(page * plan.cardsPerPage, plan.cardsPerPage)),
                                     page + 1, plan.pageCount, perRow, metricsFor(perRow)));
    return builder.save();
}

// Products without an id are left out, and ticked ids that are not listed have no effect: a list
// of 1, 2, 3 with ticks 3, 1, 9 gives 1, 3.
QList<Product> ProductCatalogPrintModal::selectTicked(const QList<Product>& listed, const QSet<qint64>& ids)
{
    QList<Product> out;
    for (const Product& p : listed)
        if (p.id && ids.contains(*p.id))
            out.append(p);
    return out;
}

namespace {

// Leaves 40 pixels of the screen free in each direction: 1280 x 800 available gives 1050 x 760.
// Without a parent screen the primary one counts, and without any screen that same 1280 x 800 is
// assumed.
QSize catalogSize(const QWidget* parent)
{
    const QScreen* screen = parent && parent->screen() ? parent->screen() : QApplication::primaryScreen();
    const QRect avail = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    return {std::min(1050, avail.width() - 40), std::min(780, avail.height() - 40)};
}

KervoDialog::Spacing catalogSpacing(bool narrow)
{
    const int side = narrow ? 10 : 20;
    const int end = narrow ? 10 : 16;
    const int gap = narrow ? 6 : 12;
    return {.header = {side, end, side, 0}, .body = {side, gap, side, end}, .bodySpacing = gap};
}

} // namespace

// The base class is built first, so the title reads the product count before the list is moved
// into m_products. It also needs the tile size and spacing before the dialog has a width, hence
// the calls to catalogSize here.
ProductCatalogPrintModal::ProductCatalogPrintModal(QList<Product> selectedProducts, QWidget* parent)
    : KervoDialog({.title = QStringLiteral("Print Product Catalog & QR Menu (%1)").arg(selectedProducts.size()),
                   .icon = KervoIcon::Print,
                   .tileSize = catalogSize(parent).width() < 600 ? 28 : 36},
                  catalogSpacing(catalogSize(parent).width() < 600), parent),
      m_products(std::move(selectedProducts))
{
    setObjectName(QStringLiteral("productCatalogPrintModal"));
    resize(catalogSize(parent));
    const bool narrow = width() < 600;
    // The preview scrolls its pages itself.
    setBodyScrolls(false);
    QVBoxLayout* layout = body();

    QLabel* title = titleLabel();
    title->setObjectName(QStringLiteral("catalogTitle"));
    title->setMaximumHeight(title->fontMetrics().lineSpacing() * 2 * (narrow ? 1.1 : 1.4) + 4);
    KervoTheme::setRole(title, narrow ? QStringLiteral("catalogTitleNarrow") : QStringLiteral("catalogTitle"));
    closeButton()->setObjectName(QStringLiteral("catalogCloseButton"));

    auto* options = new QHBoxLayout;
    options->addWidget(new QLabel(QStringLiteral("Paper Size:"), this));
    m_paperBox = new QComboBox(this);
    m_paperBox->setObjectName(QStringLiteral("catalogPaperBox"));
    m_paperBox->addItem(QStringLiteral("A4 (Standard)"), kPaperA4);
    m_paperBox->addItem(QStringLiteral("US Letter"), kPaperLetter);
    m_paperBox->addItem(QStringLiteral("80mm Thermal Roll"), kPaper80mm);
    options->addWidget(m_paperBox);
    m_perRowLabel = new QLabel(QStringLiteral("Per Row:"), this);
    options->addSpacing(12);
    options->addWidget(m_perRowLabel);
    m_perRowBox = new QComboBox(this);
    m_perRowBox->setObjectName(QStringLiteral("catalogPerRowBox"));
    m_perRowBox->addItem(QStringLiteral("1 / row (Extra Large)"), 1);
    m_perRowBox->addItem(QStringLiteral("2 / row (Large)"), 2);
    m_perRowBox->addItem(QStringLiteral("3 / row (Standard)"), 3);
    m_perRowBox->addItem(QStringLiteral("4 / row (Compact)"), 4);
    // Index 2 is three per row and must agree with the initial m_cardsPerRow.
    m_perRowBox->setCurrentIndex(2);
    options->addWidget(m_perRowBox);
    options->addStretch();
    auto* count = new QLabel(countOf(m_products.size(), kSelectedProduct, kSelectedProducts), this);
    count->setObjectName(QStringLiteral("catalogCountLabel"));
    options->addWidget(count);
    layout->addLayout(options);

    m_preview = new PdfPreviewPanel(PdfPreviewPanel::Producer(), pageFormat(m_paper), kFileName, 700, this);
    layout->addWidget(m_preview, 1);

    // Both boxes are connected only once filled. The first addItem on an empty box selects that
    // entry and signals it, which would have set one card per row and called regenerate while
    // m_preview was still null.
    connect(m_paperBox, &QComboBox::currentIndexChanged, this,
            [this](int) { setPaper(m_paperBox->currentData().toString()); });
    connect(m_perRowBox, &QComboBox::currentIndexChanged, this,
            [this](int) { setCardsPerRow(m_perRowBox->currentData().toInt()); });
    regenerate();
}

// Serves both the combo box and callers from code. m_paper is set before the box is moved, so the
// signal that this raises comes back here, finds the paper unchanged and returns, leaving one
// regenerate per change.
void ProductCatalogPrintModal::setPaper(const QString& paper)
{
    if (paper == m_paper)
        return;
    m_paper = paper;
    const int i = m_paperBox->findData(paper);
    if (i >= 0 && i != m_paperBox->currentIndex())
        m_paperBox->setCurrentIndex(i);
    const bool roll = paper == kPaper80mm;
    // The roll has no grid. m_cardsPerRow is kept while its box is hidden, so going back to a
    // sheet restores the earlier choice.
    m_perRowLabel->setVisible(!roll);
    m_perRowBox->setVisible(!roll);
    regenerate();
}

void ProductCatalogPrintModal::setCardsPerRow(int count)
{
    // Clamping comes before the comparison, so asking for 7 while 4 is set changes nothing.
    count = std::clamp(count, 1, 4);
    if (count == m_cardsPerRow)
        return;
    m_cardsPerRow = count;
    const int i = m_perRowBox->findData(count);
    if (i >= 0 && i != m_perRowBox->currentIndex())
        m_perRowBox->setCurrentIndex(i);
    regenerate();
}

// The closures capture copies and not the dialog, so a build that runs later keeps the options it
// was asked with, whatever the dialog's members have become by then.
void ProductCatalogPrintModal::regenerate()
{
    const QList<Product> products = m_products;
    const QString paper = m_paper;
    const int perRow = m_cardsPerRow;
    const PageFormat format = pageFormat(paper);
    m_preview->setPageFormat(format);
    // With 199 products the sheets are still built as one document, with 200 they are paged. The
    // roll takes the whole-document way at any count.
    if (!format.roll && products.size() >= kPagedFrom) {
        PdfPreviewPanel::PagedDocument document;
        document.pageSize = format.sizePt;
        document.pageCount = [products, perRow, paper] {
            const Branding brand = Branding::load();
            // perRow is clamped as in generateSheetPage, so the page count announced here covers
            // the pages that function can deliver.
            return planFor(sheetFormat(paper), brand, std::clamp(perRow, 1, 4), products.size()).pageCount;
        };
        document.page = [products, paper, perRow](int page) { return generateSheetPage(products, paper, perRow, page); };
        document.whole = [products, paper, perRow](const PageFormat&, const PdfPreviewPanel::Progress& progress) {
            return generate(products, paper, perRow, progress);
        };
        m_preview->showPaged(std::move(document));
        return;
    }
    m_preview->setProducer([products, paper, perRow](const PageFormat&) { return generate(products, paper, perRow); });
    m_preview->refresh();
}

} // namespace tavrin
