/*
 * Lays out sales receipts and end-of-shift reports for a narrow paper roll and sends them to the
 * printer. The two build methods stack rows and rules into one column, using the small helpers at
 * the top, and return the finished PDF bytes. The two print methods copy their data into a build
 * function and pass it to buildThenPrint(), which runs it on the files lane and then opens the
 * print dialog on the receiver's side. The build methods therefore run off the calling thread and
 * must not touch widgets.
 */
#include "thermal_printer_service.h"

#include "core/errors.h"
#include "core/format.h"
#include "core/platform/async.h"
#include "core/pdf/branding.h"
#include "core/pdf/page_formats.h"
#include "core/pdf/pdf_document_builder.h"
#include "core/theme/palette/kervo_colors.h"
#include "core/texts.h"

#include <QCoreApplication>

namespace tavrin {

using namespace pdf;

namespace {

const QString kDateFormat = QStringLiteral("yyyy-MM-dd hh:mm a");
const QString kReceiptTitle = QStringLiteral("OFFICIAL SALES RECEIPT");
const QString kClaimNo = QStringLiteral("Claim No.");
const QString kInvoiceLabel = QStringLiteral("Inv #:");
const QString kDateLabel = QStringLiteral("Date:");
const QString kCashierLabel = QStringLiteral("Cashier:");
const QString kCustomerLabel = QStringLiteral("Customer:");
const QString kTimeLabel = QStringLiteral("Time:");
const QString kItemHead = QStringLiteral("ITEM");
const QString kQtyHead = QStringLiteral("QTY");
const QString kTotalHead = QStringLiteral("TOTAL");
const QString kSubtotal = QStringLiteral("Subtotal");
const QString kDiscount = QStringLiteral("Discount");
const QString kTotalDue = QStringLiteral("TOTAL DUE");
const QString kChange = QStringLiteral("Change");
const QString kThankYou = QStringLiteral("Thank you for your purchase!");
const QString kFooter = CommonTexts::kFullName;
const QString kTearLeft = QStringLiteral("- - - - ");
const QString kTearHere = QStringLiteral("TEAR HERE");
const QString kTearRight = QStringLiteral(" - - - -");
const QString kWalkIn = QStringLiteral("Walk-in");
const QString kTotalItems = QStringLiteral("Total Items: ");
const QString kShiftTitle = QStringLiteral("END OF SHIFT REPORT");
const QString kSignatureLine = QStringLiteral("_______________________");

// Looked up once, at static initialisation, and then shared by all documents.
const QColor kDarkGrey = kervoColor(KervoColors::printLabel);
const QColor kGrey = kervoColor(KervoColors::printMuted);

// Takes its arguments in a different order from TextStyle's members, which have the colour before
// the alignment; keep the two apart when adding a parameter.
TextStyle style(qreal size, bool bold = false, Qt::Alignment align = Qt::AlignLeft, int maxLines = 0,
                QColor color = kervoColor(KervoColors::ink))
{
    return TextStyle{size, bold, color, align, maxLines};
}

// Amounts stay whole on one line at any size a shop can record: a narrow column gets a
// smaller font, never a wrapped or cut number.
TextStyle money(qreal size, bool bold = false, Qt::Alignment align = Qt::AlignRight, QColor color = kervoColor(KervoColors::ink))
{
    TextStyle s{size, bold, color, align, 1};
    // Set apart from the initialiser, which covers just the first five members.
    s.shrinkToFit = true;
    return s;
}

ElementPtr centred(const QString& t, qreal size, bool bold = false, int maxLines = 0,
                   QColor color = kervoColor(KervoColors::ink))
{
    return text(t, style(size, bold, Qt::AlignHCenter, maxLines, color));
}

// The second argument of Rule selects dashes; solid rules part the main blocks, dashed ones the
// parts within a block.
ElementPtr solidRule() { return std::make_shared<pdf::Rule>(0.8); }
ElementPtr dashedRule(qreal thickness = 0.5) { return std::make_shared<pdf::Rule>(thickness, true); }

// Label in a 36 pt column, bold value on one line in the rest; 1 pt above and below.
ElementPtr labelRow(const QString& label, const QString& value)
{
    auto row = std::make_shared<pdf::Row>();
    row->fixed(text(label, style(7.5, false, Qt::AlignLeft, 0, kDarkGrey)), 36);
    row->flex(text(value, style(8, true, Qt::AlignLeft, 1)), 1);
    return padded(row, 1, 1);
}

// Label at the left, the amount right-aligned in the rest; 1 pt above and below.
ElementPtr amountRow(const QString& label, const QString& value, bool bold = false, qreal size = 8)
{
    auto row = std::make_shared<pdf::Row>();
    row->natural(text(label, style(size, bold, Qt::AlignLeft, 1)));
    row->fixed(spacer(0), 4);
    row->flex(text(value, money(size, bold)), 1);
    return padded(row, 1, 1);
}

// `inner` is the space above and below in points; the sides get none. The receipt uses it twice,
// with a 20 pt number at the top and an 18 pt one on the stub.
ElementPtr claimBox(qint64 number, qreal labelSize, qreal numberSize, qreal inner)
{
    auto col = std::make_shared<pdf::Column>();
    col->add(centred(kClaimNo, labelSize, true));
    col->add(centred(QString::number(number), numberSize, true));
    BoxStyle bs;
    bs.padding = QMarginsF(0, inner, 0, inner);
    return std::make_shared<pdf::Box>(col, bs);
}

// Without a logo neither the image nor the gap below it is added, so the heading moves up to the
// top of the page.
void addLogo(pdf::Column& col, const QImage& logo, qreal height)
{
    if (logo.isNull())
        return;
    col.add(std::make_shared<pdf::Image>(logo, -1, height, pdf::Image::Mode::Fit));
    col.add(spacer(3));
}

// Expects a positive amount, since the minus sign is put in front regardless: 50 prints as minus
// 50. The caller prints the row only for amounts above 0.
QString discountText(double amount) { return QStringLiteral("-") + formatMoney(amount); }

} // namespace

const QString& ThermalPrinterService::dateFormat() { return kDateFormat; }

QString ThermalPrinterService::formatDate(const QDateTime& dt) { return formatReceiptDateTime(dt); }

// Becomes the job name given to the printer: invoice "A17" gives "Receipt_A17".
QString ThermalPrinterService::receiptJobName(const Sale& sale)
{
    return QStringLiteral("Receipt_") + sale.invoiceNumber;
}

QString ThermalPrinterService::shiftReportJobName(const ShiftReportData& report)
{
    return QStringLiteral("Shift_Report_") + QString::number(report.id);
}

// Builds the customer's receipt and, for a sale with a priority number, a tear-off stub below it
// on the same page. Amounts are printed as the sale holds them and nothing is recalculated, so a
// reprint shows the recorded figures. The branding is read anew for each document, so a reprint
// carries the shop's current name and logo.
QByteArray ThermalPrinterService::buildReceiptDocument(const QString& cashierName, const Sale& sale)
{
    const Branding brand = Branding::load();
    auto col = std::make_shared<pdf::Column>();
    addLogo(*col, brand.logo, 38);
    col->add(centred(brand.heading(), 11, true));
    if (!brand.tagline.isEmpty())
        col->add(centred(brand.tagline, 8));
    if (!brand.address.isEmpty())
        col->add(centred(brand.address, 7.5, false, 2));
    if (!brand.phone.isEmpty())
        col->add(centred(QStringLiteral("Tel: ") + brand.phone, 7.5));
    col->add(spacer(3));
    col->add(centred(kReceiptTitle, 8, true));
    col->add(solidRule());

    // The number is optional; a sale without one gets neither this box nor the stub further down.
    if (sale.priorityNumber) {
        col->add(claimBox(*sale.priorityNumber, 7.5, 20, 4));
        col->add(spacer(4));
        col->add(dashedRule());
    }

    // Formatted once and used again on the stub, so both halves show the same time.
    const QString created = formatDate(sale.createdAt);
    col->add(labelRow(kInvoiceLabel, sale.invoiceNumber));
    col->add(labelRow(kDateLabel, created));
    col->add(labelRow(kCashierLabel, cashierName));
    if (sale.customerName && !sale.customerName->isEmpty())
        col->add(labelRow(kCustomerLabel, *sale.customerName));
    col->add(solidRule());

    // The shares 5 and 4 around a fixed 24 pt must match those of the figures row in the loop
    // below, or the headings no longer stand above their columns.
    auto heads = std::make_shared<pdf::Row>();
    heads->flex(text(kItemHead, style(8, true)), 5);
    heads->fixed(text(kQtyHead, style(8, true, Qt::AlignHCenter)), 24);
    heads->flex(text(kTotalHead, style(8, true, Qt::AlignRight)), 4);
    col->add(heads);
    col->add(spacer(2));
    col->add(dashedRule());

    // Each item takes two lines, the name and then unit price, quantity and line total. That gives
    // the name the full width, and two lines at most.
    for (const SaleItem& item : sale.items) {
        auto line = std::make_shared<pdf::Column>();
        line->add(text(item.productName, style(8.5, true, Qt::AlignLeft, 2)));
        auto figures = std::make_shared<pdf::Row>();
        figures->flex(text(QStringLiteral("@ ") + formatMoney(item.unitPrice),
                           money(7.5, false, Qt::AlignLeft, kDarkGrey)), 5);
        figures->fixed(text(QString::number(item.quantity), money(8, true, Qt::AlignHCenter)), 24);
        // The line total comes from the sale, not from price times quantity.
        figures->flex(text(formatMoney(item.lineSubtotal), money(8.5, true)), 4);
        line->add(figures);
        col->add(padded(line, 2, 2));
    }

    col->add(solidRule());
    col->add(amountRow(kSubtotal, formatMoney(sale.subtotal)));
    if (sale.discountAmount > 0)
        col->add(amountRow(kDiscount, discountText(sale.discountAmount)));
    col->add(spacer(2));
    // amountRow() already adds 1 pt above and below; the outer padding makes it 2 pt for the total
    // due.
    col->add(padded(amountRow(kTotalDue, formatMoney(sale.totalAmount), true, 10), 1, 1));
    col->add(solidRule());
    col->add(amountRow(QStringLiteral("Payment (") + sale.paymentMethod + QStringLiteral(")"),
                       formatMoney(sale.amountTendered)));
    col->add(amountRow(kChange, formatMoney(sale.changeAmount), true));

    col->add(spacer(6));
    // Encodes the bare invoice number, the same text as in the invoice row above.
    col->add(std::make_shared<pdf::Center>(padded(std::make_shared<pdf::QrCode>(sale.invoiceNumber, 44), 2, 2, 2, 2)));
    col->add(spacer(3));
    col->add(centred(kThankYou, 7.5));
    col->add(centred(kFooter, 6.5, false, 0, kGrey));
    col->add(spacer(6));

    // The stub repeats what is needed to match the goods to the customer: claim number, invoice,
    // name, time and quantities. It shows no prices.
    if (sale.priorityNumber) {
        col->add(spacer(4));
        auto tear = std::make_shared<pdf::Row>();
        tear->natural(text(kTearLeft, style(7, false, Qt::AlignLeft, 1, kGrey)), Qt::AlignVCenter);
        tear->flex(text(kTearHere, style(6.5, true, Qt::AlignHCenter, 1, kGrey)), 1, Qt::AlignVCenter);
        tear->natural(text(kTearRight, style(7, false, Qt::AlignLeft, 1, kGrey)), Qt::AlignVCenter);
        col->add(tear);
        col->add(dashedRule(0.8));
        col->add(spacer(4));
        col->add(claimBox(*sale.priorityNumber, 7, 18, 3));
        col->add(spacer(3));
        // Here a missing, empty or blank name prints as "Walk-in", so the stub always has a
        // customer row; the upper part leaves the row out when there is no name.
        const QString customer = sale.customerName.value_or(QString()).trimmed();
        col->add(labelRow(kInvoiceLabel, sale.invoiceNumber));
        col->add(labelRow(kCustomerLabel, customer.isEmpty() ? kWalkIn : customer));
        col->add(labelRow(kTimeLabel, created));
        col->add(dashedRule());
        // One flexible column and a fixed 30 pt one, as in the item rows below; change both
        // together.
        auto stubHeads = std::make_shared<pdf::Row>();
        stubHeads->flex(text(kItemHead, style(8, true)), 1);
        stubHeads->fixed(text(kQtyHead, style(8, true, Qt::AlignRight)), 30);
        col->add(stubHeads);
        col->add(spacer(2));
        // Adds up quantities, not lines: 2 of one product and 3 of another print as 5.
        qint64 count = 0;
        for (const SaleItem& item : sale.items) {
            auto r = std::make_shared<pdf::Row>();
            r->flex(text(item.productName, style(8.5, true, Qt::AlignLeft, 2)), 1);
            r->fixed(text(QStringLiteral("x") + QString::number(item.quantity), style(8.5, true, Qt::AlignRight, 1)), 30);
            col->add(padded(r, 1.5, 1.5));
            count += item.quantity;
        }
        col->add(dashedRule());
        col->add(centred(kTotalItems + QString::number(count), 7.5, true));
    }
    // Blank paper after the last line, whether or not a stub was printed.
    col->add(spacer(10));

    PdfDocumentBuilder builder;
    builder.addPage(page_formats::roll48mm(), col);
    return builder.save();
}

// Prints the report's figures as given; expected cash and the difference are not worked out here.
// The heading is shorter than a receipt's, with no address or phone.
QByteArray ThermalPrinterService::buildShiftReportDocument(const ShiftReportData& report)
{
    const Branding brand = Branding::load();
    auto col = std::make_shared<pdf::Column>();
    addLogo(*col, brand.logo, 36);
    col->add(centred(brand.heading(), 11, true));
    if (!brand.tagline.isEmpty())
        col->add(centred(brand.tagline, 8));
    col->add(spacer(2));
    col->add(centred(kShiftTitle, 8.5, true));
    col->add(solidRule());

    col->add(labelRow(QStringLiteral("Shift ID:"), QStringLiteral("#") + QString::number(report.id)));
    col->add(labelRow(QStringLiteral("Cashier:"), report.cashierName));
    col->add(labelRow(QStringLiteral("Opened:"), formatDate(report.openedAt)));
    // A shift that has no closing time yet gets no "Closed" row.
    if (report.closedAt)
        col->add(labelRow(QStringLiteral("Closed:"), formatDate(*report.closedAt)));
    col->add(solidRule());

    col->add(amountRow(QStringLiteral("Starting Cash"), formatMoney(report.startingCash)));
    col->add(amountRow(QStringLiteral("Cash Sales"), formatMoney(report.cashSales)));
    col->add(amountRow(QStringLiteral("Digital Sales"), formatMoney(report.digitalSales)));
    col->add(amountRow(QStringLiteral("Total Sales"), formatMoney(report.totalSales), true));
    // A plain count, but it goes through amountRow() and so lines up with the amounts and shrinks
    // in the same way.
    col->add(amountRow(QStringLiteral("Transactions"), QString::number(report.totalCount)));
    col->add(solidRule());
    col->add(amountRow(QStringLiteral("Expected Cash"), formatMoney(report.expectedCash)));
    col->add(amountRow(QStringLiteral("Actual Counted"), formatMoney(report.actualCash)));
    col->add(amountRow(QStringLiteral("Difference"), formatCashDifference(report.cashDifference), true, 8.5));

    // Room to sign above the line; the 8 pt further down does the same for the manager.
    col->add(spacer(14));
    col->add(centred(kSignatureLine, 7));
    col->add(centred(QStringLiteral("Cashier Signature"), 7));
    col->add(spacer(8));
    col->add(centred(kSignatureLine, 7));
    col->add(centred(QStringLiteral("Manager Signature"), 7));
    col->add(spacer(10));

    PdfDocumentBuilder builder;
    builder.addPage(page_formats::roll48mm(), col);
    return builder.save();
}

namespace {

// Builds the document on the files lane (settings read, logo decoded, layout), then opens the
// print dialog with the finished bytes. When `receiver` is gone before the document is ready,
// nothing is printed and `done` is not called; `parent` lives at least as long as it.
void buildThenPrint(QObject* receiver, QWidget* parent, const QString& jobName,
                    std::function<QByteArray()> build, const ThermalPrinterService::PrintDone& done)
{
    // The print callback holds `parent` as a bare pointer, and only the receiver's lifetime guards
    // it. A parent without a receiver would leave nothing to stop the callback once the widget is
    // gone.
    Q_ASSERT(receiver || !parent);
    // With no receiver given the application object takes its place, so the job goes on for as
    // long as the program runs.
    if (!receiver)
        receiver = QCoreApplication::instance();
    // `done` may be empty, and calling an empty std::function throws; wrapping it here spares the
    // three places below that test.
    const auto report = [done](bool printed, const QString& error) {
        if (done)
            done(printed, error);
    };
    async::run(
        Lane::Files, receiver, std::move(build),
        [parent, jobName, report](QByteArray bytes) {
            try {
                // The page format has to be the one the build methods use. The last function just
                // hands back the finished bytes, so the dialog never triggers a new layout.
                plugins().printer().printDocument(
                    parent, page_formats::roll48mm(), jobName, [bytes] { return bytes; },
                    [report](bool printed, QString error) { report(printed, error); });
            } catch (const std::exception& e) {
                // An exception while the dialog is being opened becomes a failed result, so the
                // caller still hears about the job through `done`.
                report(false, errorText(e));
            }
        },
        [report](const QString& error) { report(false, error); });
}

} // namespace

// Returns before anything is printed. The name and the sale are copied into the build function
// because it runs later on another lane, when the caller's objects may have changed or gone.
void ThermalPrinterService::printReceipt(const QString& cashierName, const Sale& sale, PrintDone done,
                                         QWidget* parent, QObject* receiver)
{
    buildThenPrint(receiver, parent, receiptJobName(sale),
                   [cashierName, sale] { return buildReceiptDocument(cashierName, sale); }, done);
}

// Follows the same path as printReceipt(), with the whole report copied into the build function.
// `done` gets false and a message if building the document fails.
void ThermalPrinterService::printShiftReport(const ShiftReportData& report, PrintDone done,
                                             QWidget* parent, QObject* receiver)
{
    buildThenPrint(receiver, parent, shiftReportJobName(report),
                   [report] { return buildShiftReportDocument(report); }, done);
}

} // namespace tavrin
