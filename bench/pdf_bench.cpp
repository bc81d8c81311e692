// The period report as an A4 PDF for a day, a week, a month and a year of a busy shop (300
// sales a day), each against one measuring pass over the same rows: every cell of the audit
// log laid out once at its column's width, as the table lays it out. Building the document
// must cost the same few times that pass at every size (linear in the rows).
// Run: QT_QPA_PLATFORM=offscreen build/bench/pdf_bench
#include "support/bench_env.h"
#include "support/paired_timer.h"

#include "core/format.h"
#include "core/pdf/page_formats.h"
#include "core/pdf/pdf_elements.h"
#include "features/reports/services/report_pdf_builder.h"

#include <QFile>
#include <QGuiApplication>

#include <cstdio>
#include <cstring>
#include <random>

using namespace tavrin;
using namespace tavrin::bench;

namespace {

constexpr int kSalesPerDay = 300;

OverallReportData periodReport(int days)
{
    OverallReportData r;
    r.startDate = QDateTime(QDate(2026, 1, 1), QTime(0, 0));
    r.endDate = r.startDate.addDays(days - 1);
    std::mt19937 rng(7);
    const char* methods[] = {"CASH", "GCASH", "MAYA"};
    qint64 id = qint64(days) * kSalesPerDay;
    // Highest id first, as the report lists them.
    for (int day = days - 1; day >= 0; --day) {
        const QDate date = QDate(2026, 1, 1).addDays(day);
        for (int s = kSalesPerDay - 1; s >= 0; --s, --id) {
            const int second = 8 * 3600 + s * (12 * 3600 / kSalesPerDay);
            TransactionRow t;
            t.id = id;
            t.invoiceNumber = QStringLiteral("INV-%1-%2")
                                  .arg(date.toString(QStringLiteral("yyyyMMdd")))
                                  .arg(s + 1, 4, 10, QLatin1Char('0'));
            if (s % 7 == 0)
                t.customerName = QStringLiteral("Customer %1").arg(s);
            if (s % 5 == 0)
                t.priorityNumber = s % 99 + 1;
            t.status = QStringLiteral("COMPLETED");
            t.createdAt = toIsoLocal(QDateTime(date, QTime(second / 3600, second / 60 % 60, second % 60)));
            t.paymentMethod = QString::fromLatin1(methods[rng() % 3]);
            t.totalAmount = double(rng() % 200000) / 100.0;
            t.totalCost = t.totalAmount * 0.8;
            t.netProfit = t.totalAmount * 0.2;
            t.cashierName = QStringLiteral("Cashier %1").arg(day % 4 + 1);
            r.allTransactions.append(t);
        }
    }
    r.totalCount = r.allTransactions.size();
    return r;
}

// The audit log's cells exactly as the document shows them, made before timing.
QList<QList<pdf::Table::Cell>> logCells(const OverallReportData& r)
{
    QList<QList<pdf::Table::Cell>> rows;
    rows.reserve(r.allTransactions.size());
    for (const TransactionRow& t : r.allTransactions)
        rows.append({{t.invoiceNumber},
                     {customerQueueText(t)},
                     {formatReceiptDateTime(t.createdAt)},
                     {t.cashierName},
                     {t.paymentMethod},
                     {formatMoney(t.totalAmount)},
                     {formatMoney(t.netProfit)}});
    return rows;
}

// One measuring pass: each cell laid out once at its column's inner width.
void measureOnce(const QList<QList<pdf::Table::Cell>>& rows)
{
    const QList<qreal> shares{2.2, 1.8, 2.0, 1.6, 1.2, 1.6, 1.6};
    const QList<Qt::Alignment> align{Qt::AlignLeft, Qt::AlignLeft,  Qt::AlignLeft, Qt::AlignLeft,
                                     Qt::AlignLeft, Qt::AlignRight, Qt::AlignRight};
    const PageFormat a4 = page_formats::reportA4();
    const qreal width = a4.sizePt.width() - a4.marginsPt.left() - a4.marginsPt.right();
    qreal total = 0;
    for (qreal s : shares)
        total += s;
    constexpr qreal padding = 5;
    qreal sum = 0;
    for (const auto& cells : rows) {
        const auto texts = pdf::Table::cellTexts(cells, 7.5, false, align);
        qreal h = 0;
        for (int c = 0; c < shares.size(); ++c)
            h = std::max(h, texts[size_t(c)]->measure(width * shares[c] / total - 2 * padding));
        sum += h + 2 * padding;
    }
    benchmark::DoNotOptimize(sum);
}

struct Size {
    const char* name;
    int days;
    int rounds;
};

} // namespace

int main(int argc, char** argv)
{
    useTemporaryHome();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // --save=PATH writes the week's document, to look at.
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--save=", 7) == 0) {
            QFile out(QString::fromLocal8Bit(argv[i] + 7));
            if (out.open(QIODevice::WriteOnly))
                out.write(buildReportPdfDocument(periodReport(7)));
            return 0;
        }
    const Size sizes[] = {{"day", 1, 9}, {"week", 7, 7}, {"month", 30, 5}, {"year", 365, 3}};
    for (const Size& s : sizes) {
        const OverallReportData report = periodReport(s.days);
        const auto cells = logCells(report);
        qint64 bytes = 0;
        const std::string name = std::string("report PDF ") + s.name + " (" +
                                 std::to_string(report.allTransactions.size()) + " rows)";
        pairedRounds(name, 3.0, s.rounds, [&] { measureOnce(cells); },
                     [&] { bytes = buildReportPdfDocument(report).size(); });
        std::printf("%-34s %.2f (median of %d rounds), %lld bytes\n", name.c_str(), medianRatio(name), s.rounds,
                    bytes);
        std::fflush(stdout);
    }
    printRatioSummary();
    return 0;
}
