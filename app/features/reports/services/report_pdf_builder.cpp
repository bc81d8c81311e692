/*
 * Turns ready report data into PDF bytes. Each of the two document builders collects a list of
 * blocks in the order they appear on paper, starting with the letterhead, and hands it to build(),
 * which flows it over A4 pages and saves it. The helpers in the unnamed namespace hold the look
 * both reports share, so a change to one of them shows in both. Totals are formatted here, not
 * computed, so they have to agree with the listed transactions before they arrive.
 */
#include "report_pdf_builder.h"

#include "core/format.h"
#include "core/pdf/branding.h"
#include "core/pdf/page_formats.h"
#include "core/pdf/pdf_document_builder.h"
#include "core/platform/clock.h"
#include "core/theme/palette/kervo_colors.h"

namespace tavrin {

using namespace pdf;

namespace {

const QString kPeriodTitle = QStringLiteral("FINANCIAL & SALES AUDIT REPORT");
const QString kShiftTitle = QStringLiteral("CASHIER SHIFT SALES REPORT");
const QString kNoAllocations = QStringLiteral("No profit sharing allocations recorded in this date range.");
const QString kNoShiftSales = QStringLiteral("No sales recorded for this shift.");
const QString kStillOpen = QStringLiteral("ACTIVE / STILL OPEN");
// Compared with the shift's status below to decide whether the counted cash is printed, so it has
// to match that text exactly, upper case included.
const QString kClosed = QStringLiteral("CLOSED");

// These two are looked up once, during static initialisation, while the other colours in this code
// are looked up each time a document is built.
const QColor kRuleGrey = kervoColor(KervoColors::printRuleStrong);
const QColor kNoteGrey = kervoColor(KervoColors::printCaption);

TextStyle centredStyle(qreal size, bool bold = false)
{
    return TextStyle{size, bold, kervoColor(KervoColors::ink), Qt::AlignHCenter, 0};
}

// A QVariant that is missing or not numeric converts to 0.0, so a partner entry without a share
// prints as a zero amount and does not stop the report.
QString money(const QVariant& v) { return formatMoney(v.toDouble()); }

// Logo, store name, tagline, address | phone, title and subtitles, then the grey rule.
QList<ElementPtr> header(const Branding& brand, const QString& title, QList<ElementPtr> subtitles)
{
    // Letterhead, title and subtitles share one column and so form a single block; the rule and
    // the spacers around it are blocks of their own.
    auto col = std::make_shared<pdf::Column>();
    addLetterhead(*col, brand, LetterheadStyle{52, 6, 18, 10, 8.5});
    col->add(spacer(4));
    col->add(text(title, centredStyle(12, true)));
    col->add(spacer(2));
    for (auto& s : subtitles)
        col->add(s);
    return {col, spacer(14), std::make_shared<pdf::Rule>(1, false, kRuleGrey), spacer(10)};
}

// A section: bold title, 8 pt, then its body; kept with the start of its body on one page.
ElementPtr section(const QString& title, ElementPtr body)
{
    auto col = std::make_shared<pdf::Column>(QList<ElementPtr>{
        text(title, TextStyle{13, true, kervoColor(KervoColors::ink), Qt::AlignLeft, 0}), spacer(8), body});
    // The children are title 0, spacer 1 and body 2, so 2 reaches the start of the body. Adding a
    // child before the body means raising this number too, or a title could be left alone at the
    // foot of a page.
    col->keepHeadThrough(2);
    return col;
}

// Two columns in the ratio 3 to 2, so labels get three fifths of the width and values the rest.
// Widths, heads and alignments each need one entry per column.
std::shared_ptr<pdf::Table> summaryTable(const QString& left, const QString& right)
{
    pdf::Table::Style st;
    return std::make_shared<pdf::Table>(QList<qreal>{3, 2}, QStringList{left, right},
                                   QList<Qt::Alignment>{Qt::AlignLeft, Qt::AlignRight}, st);
}

// The bold flag goes to both cells and to the row itself, so a total is emphasised as a whole
// line.
void summaryRow(pdf::Table& t, const QString& label, const QString& value, bool bold = false)
{
    t.addRow(pdf::Table::TableRow{{{label, bold}, {value, bold}}, -1, -1, bold});
}

// Callers pass one width share per head, in the same order. Text size and padding are set
// explicitly here because these tables carry five to seven columns.
std::shared_ptr<pdf::Table> transactionTable(const QStringList& heads, const QList<qreal>& shares)
{
    pdf::Table::Style st;
    st.bodySize = 7.5;
    st.bodyPadding = 5;
    QList<Qt::Alignment> align;
    // The last two columns are right-aligned, which suits Total and Profit at the end of the sales
    // tables: with 7 heads, indexes 5 and 6. A new money column belongs at the end, and this count
    // has to grow with it.
    for (int i = 0; i < heads.size(); ++i)
        align.append(i >= heads.size() - 2 ? Qt::AlignRight : Qt::AlignLeft);
    return std::make_shared<pdf::Table>(shares, heads, align, st);
}

// Takes the blocks by value so that callers can move their list in. The progress callback is set
// before save(), because it has to be in place when the pages are written.
QByteArray build(QList<ElementPtr> blocks, const ReportProgress& progress)
{
    PdfDocumentBuilder builder;
    builder.setProgress(progress);
    builder.addFlow(page_formats::reportA4(), std::move(blocks));
    return builder.save();
}

} // namespace

QString customerQueueText(const TransactionRow& row)
{
    QString text;
    // Tests whether a number is present, not its value, so a queue number of 0 still prints as
    // "#0".
    if (row.priorityNumber)
        text = QStringLiteral("#") + QString::number(*row.priorityNumber);
    // An empty name counts as no name, so number 12 with an empty name gives "#12" without a
    // trailing dash.
    if (row.customerName && !row.customerName->isEmpty())
        text = text.isEmpty() ? *row.customerName : text + QStringLiteral(" - ") + *row.customerName;
    return text.isEmpty() ? QStringLiteral("-") : text;
}

QString salesReportFileName()
{
    return QStringLiteral("Sales_Report.pdf");
}

QString shiftReportFileName(qint64 shiftId)
{
    return QStringLiteral("Shift_") + QString::number(shiftId) + QStringLiteral("_Report.pdf");
}

// Sections follow in a fixed order: summary, cashiers, partners, transaction log. The cashier
// section disappears when it has no rows, whereas the partner section stays and shows a note in
// place of its table.
QByteArray buildReportPdfDocument(const OverallReportData& r, const ReportProgress& progress)
{
    const Branding brand = Branding::load();
    // The range bounds carry a time of day, but only their dates are printed; the generation stamp
    // shows both.
    const QString subtitle = QStringLiteral("Date Range: ") + formatReportDate(r.startDate.date())
        + QStringLiteral(" - ") + formatReportDate(r.endDate.date()) + QStringLiteral("  |  Generated: ")
        + formatReceiptDateTime(now());
    QList<ElementPtr> blocks = header(brand, kPeriodTitle, {text(subtitle, centredStyle(9))});

    auto summary = summaryTable(QStringLiteral("Metric"), QStringLiteral("Amount (PHP)"));
    // The count is printed as a plain number, since formatMoney is meant for the amounts in the
    // rows below it.
    summaryRow(*summary, QStringLiteral("Total Completed Transactions"), QString::number(r.totalCount));
    summaryRow(*summary, QStringLiteral("Gross Sales"), formatMoney(r.grossSales));
    summaryRow(*summary, QStringLiteral("Total Discounts Given"), formatMoney(r.totalDiscounts));
    summaryRow(*summary, QStringLiteral("Net Sales Revenue"), formatMoney(r.netSales));
    summaryRow(*summary, QStringLiteral("Total Cost of Goods Sold (COGS)"), formatMoney(r.totalCost));
    summaryRow(*summary, QStringLiteral("Gross Profit Margin"), formatMoney(r.grossProfit));
    summaryRow(*summary, QStringLiteral("Total Profit Distributed (Partners)"), formatMoney(r.totalPartnerShare), true);
    blocks << section(QStringLiteral("Executive Summary"), summary) << spacer(18);

    if (!r.byCashier.isEmpty()) {
        // The heads come from the same CashierSales constants as the on-screen cashier view, so
        // renaming one there changes both places.
        auto cashiers = transactionTable({CashierSales::kCashier, CashierSales::kSales, CashierSales::kVoids,
                                          CashierSales::kCorrections, CashierSales::kNetSales},
                                         {3.0, 1.2, 1.2, 1.2, 2.0});
        for (const CashierSales& c : r.byCashier)
            cashiers->addRow(pdf::Table::TableRow{{{c.cashierName}, {QString::number(c.count)}, {QString::number(c.voids)},
                                                   {QString::number(c.corrections)}, {formatMoney(c.netSales)}}});
        blocks << section(CashierSales::kTitle, cashiers) << spacer(18);
    }

    // Held as the base element pointer so that either the note or the table can be placed in the
    // same section.
    ElementPtr partnersBody;
    if (r.partnerShares.isEmpty()) {
        partnersBody = text(kNoAllocations, TextStyle{10, false, kNoteGrey, Qt::AlignLeft, 0});
    } else {
        auto partners = summaryTable(QStringLiteral("Partner Name"), QStringLiteral("Allocated Share (PHP)"));
        for (const PartnerShare& s : r.partnerShares)
            summaryRow(*partners, s.value(QStringLiteral("partner_name")).toString(),
                       money(s.value(QStringLiteral("total_share"))));
        partnersBody = partners;
    }
    blocks << section(QStringLiteral("Partner Profit Sharing Breakdown"), partnersBody) << spacer(18);

    auto log = transactionTable({QStringLiteral("Invoice #"), QStringLiteral("Customer / Queue"),
                                 QStringLiteral("Date & Time"), QStringLiteral("Cashier"),
                                 QStringLiteral("Pay"), QStringLiteral("Total"), QStringLiteral("Profit")},
                                {2.2, 1.8, 2.0, 1.6, 1.2, 1.6, 1.6});
    // Reserves for completed sales only, matching the filter in the loop below; if that filter
    // changes, this count has to change with it.
    log->reserveRows(r.completedCount());
    for (qsizetype i = 0; i < r.allTransactions.size(); ++i) {
        // Completion is checked by index first, so a full TransactionRow is fetched only for sales
        // that are printed.
        if (!r.allTransactions.isCompleted(i))
            continue;
        const TransactionRow t = r.allTransactions.at(i);
        pdf::Table::TableRow row;
        row.cells = {{t.invoiceNumber},
                     {customerQueueText(t)},
                     {formatReceiptDateTime(t.createdAt)},
                     {t.cashierName},
                     {t.paymentMethod},
                     {formatMoney(t.totalAmount)},
                     {formatMoney(t.netProfit)}};
        log->addRow(std::move(row));
    }
    blocks << section(QStringLiteral("Detailed Sales Audit Log"), log);
    return build(std::move(blocks), progress);
}

// Prints each entry of r.transactions without looking at its status, so the caller decides which
// sales belong on the sheet.
QByteArray buildShiftReportPdfDocument(const ShiftReportData& r, const ReportProgress& progress)
{
    const Branding brand = Branding::load();
    const QString id = QString::number(r.id);
    const QString line1 = QStringLiteral("Shift #") + id + QStringLiteral(" (") + r.status
        + QStringLiteral(")  |  Cashier: ") + r.cashierName;
    // An absent closing time marks the shift as open here, while the counted cash further down
    // depends on the status text. Both fields have to agree for the sheet to be consistent.
    const QString line2 = QStringLiteral("Opened: ") + formatReceiptDateTime(r.openedAt)
        + QStringLiteral("  |  Closed: ")
        + (r.closedAt ? formatReceiptDateTime(*r.closedAt) : kStillOpen);
    QList<ElementPtr> blocks = header(brand, kShiftTitle,
                                      {text(line1, centredStyle(9.5, true)), text(line2, centredStyle(8.5))});

    auto summary = summaryTable(QStringLiteral("Metric / Cash Movement"), QStringLiteral("Amount (PHP)"));
    summaryRow(*summary, QStringLiteral("Starting Float"), formatMoney(r.startingCash));
    summaryRow(*summary, QStringLiteral("Cash Sales"), formatMoney(r.cashSales));
    summaryRow(*summary, QStringLiteral("Digital / QR Sales (GCash / Maya)"), formatMoney(r.digitalSales));
    summaryRow(*summary, QStringLiteral("Total Shift Sales Revenue"), formatMoney(r.totalSales), true);
    summaryRow(*summary, QStringLiteral("Total Transactions Completed"), QString::number(r.totalCount));
    summaryRow(*summary, QStringLiteral("Total Cost of Goods Sold"), formatMoney(r.totalCost));
    summaryRow(*summary, QStringLiteral("Total Gross Profit"), formatMoney(r.grossProfit), true);
    summaryRow(*summary, QStringLiteral("Expected Drawer Cash"), formatMoney(r.expectedCash), true);
    // Counted cash and its difference mean something only once the drawer has been counted, so an
    // open shift ends with the expected cash.
    if (r.status == kClosed) {
        summaryRow(*summary, QStringLiteral("Actual Drawer Counted"), formatMoney(r.actualCash));
        summaryRow(*summary, QStringLiteral("Cash Difference (Over / Short)"), formatCashDifference(r.cashDifference), true);
    }
    blocks << section(QStringLiteral("Cashier & Drawer Summary"), summary);

    // Absent and empty notes are treated alike: no box, and no gap for one.
    if (r.notes && !r.notes->isEmpty()) {
        BoxStyle bs;
        bs.borderWidth = 0.5;
        bs.borderColor = kervoColor(KervoColors::printRule);
        bs.radius = 0;
        bs.fill = kervoColor(KervoColors::printBoxFill);
        bs.padding = QMarginsF(8, 8, 8, 8);
        blocks << spacer(12)
               << std::make_shared<pdf::Box>(text(QStringLiteral("Shift Notes: ") + *r.notes,
                                             TextStyle{8.5, false, kervoColor(KervoColors::ink), Qt::AlignLeft, 0}), bs);
    }
    // Stands outside the branch so that the table keeps its distance whether it follows the notes
    // box or the summary.
    blocks << spacer(18);

    // There is no cashier column, because the one cashier of the shift is already named under the
    // title.
    auto table = transactionTable({QStringLiteral("Invoice #"), QStringLiteral("Customer / Queue"),
                                   QStringLiteral("Date & Time"), QStringLiteral("Payment"),
                                   QStringLiteral("Total"), QStringLiteral("Profit")},
                                  {2.2, 1.8, 2.0, 1.4, 1.6, 1.6});
    table->reserveRows(r.transactions.size());
    for (const TransactionRow& t : r.transactions) {
        pdf::Table::TableRow row;
        row.cells = {{t.invoiceNumber},
                     {customerQueueText(t)},
                     {formatReceiptDateTime(t.createdAt)},
                     {t.paymentMethod},
                     {formatMoney(t.totalAmount)},
                     {formatMoney(t.netProfit)}};
        table->addRow(std::move(row));
    }
    // A single cell stands in for the six columns, so a shift without sales shows a message under
    // the heads.
    if (r.transactions.isEmpty())
        table->addRow(pdf::Table::TableRow{{{kNoShiftSales}}, 8, 8, false});
    blocks << section(QStringLiteral("Detailed Sales Transactions for Shift #") + id, table);
    return build(std::move(blocks), progress);
}

} // namespace tavrin
