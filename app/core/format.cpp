#include "format.h"

#include "core/texts.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>
#include <unordered_map>

namespace tavrin {

QString formatAmount(double amount, int decimals)
{
    QString text = QString::number(amount, 'f', decimals);
    // A value that rounds to zero is zero: no "-0.00".
    if (text.startsWith(u'-')) {
        bool allZero = true;
        for (QChar c : text.mid(1))
            if (c.isDigit() && c != u'0')
                allZero = false;
        if (allZero)
            text.remove(0, 1);
    }
    return text;
}

QString formatMoney(double amount)
{
    return CommonTexts::kCurrencyPrefix + formatAmount(amount);
}

QString formatCashDifference(double difference)
{
    const QString text = formatAmount(difference);
    if (text.startsWith(u'-'))
        return CommonTexts::kCurrencyPrefix + text;
    return QLatin1Char('+') + CommonTexts::kCurrencyPrefix + text;
}

QString toIsoLocal(const QDateTime& dt)
{
    return dt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

namespace {

// The form toIsoLocal writes ("2024-01-31T09:05:00.250", or without the fraction) read
// without the regular expression: rows carry two of these each, thousands at a time.
// Anything else returns false and takes the lenient path.
bool parseCanonicalIso(const QString& raw, QDate* date, QTime* time)
{
    const qsizetype n = raw.size();
    if (n != 19 && n != 23)
        return false;
    const QChar* s = raw.constData();
    auto digits = [s](int from, int count, int* out) {
        int v = 0;
        for (int i = from; i < from + count; ++i) {
            const char16_t c = s[i].unicode();
            if (c < u'0' || c > u'9')
                return false;
            v = v * 10 + (c - u'0');
        }
        *out = v;
        return true;
    };
    if (s[4] != u'-' || s[7] != u'-' || (s[10] != u'T' && s[10] != u' ') || s[13] != u':'
        || s[16] != u':' || (n == 23 && s[19] != u'.' && s[19] != u','))
        return false;
    int y, mo, d, h, mi, sec, ms = 0;
    if (!digits(0, 4, &y) || !digits(5, 2, &mo) || !digits(8, 2, &d) || !digits(11, 2, &h)
        || !digits(14, 2, &mi) || !digits(17, 2, &sec) || (n == 23 && !digits(20, 3, &ms)))
        return false;
    *date = QDate(y, mo, d);
    *time = QTime(h, mi, sec, ms);
    return true;
}

} // namespace

namespace {

// The local time at `date` and `time` without asking the C library's time-zone code for each
// value (with TZ unset it re-reads the zone file on every call): the offset from UTC is looked
// up once per calendar day and thread, and a day whose offset changes (a daylight-saving switch)
// takes the local-time path. (A zone changed while the program runs applies to days not yet read.)
QDateTime localDateTime(const QDate& date, const QTime& time)
{
    struct Day {
        bool uniform = false;
        int offset = 0;
    };
    // Stored times fall on a few thousand distinct days at most (a shop's whole life).
    thread_local std::unordered_map<qint64, Day> days;
    const qint64 julian = date.toJulianDay();
    auto it = days.find(julian);
    if (it == days.end()) {
        if (days.size() > 100000)
            days.clear();
        const QDateTime first(date, QTime(0, 0));
        const QDateTime last(date, QTime(23, 59, 59, 999));
        Day fresh;
        fresh.uniform = first.isValid() && last.isValid() && first.offsetFromUtc() == last.offsetFromUtc()
            && first.time() == QTime(0, 0);
        fresh.offset = first.offsetFromUtc();
        it = days.emplace(julian, fresh).first;
    }
    const Day& day = it->second;
    if (!day.uniform)
        return QDateTime(date, time);
    return QDateTime(date, time, Qt::OffsetFromUTC, day.offset);
}

} // namespace

std::optional<QDateTime> parseIsoLocal(const QString& raw)
{
    QDate date;
    QTime time;
    if (parseCanonicalIso(raw, &date, &time)) {
        if (!date.isValid() || !time.isValid())
            return std::nullopt;
        return localDateTime(date, time);
    }
    static const QRegularExpression re(QStringLiteral(
        R"(^\s*(\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2})(?:[.,](\d{1,9}))?)?)?\s*(?:Z|[+-]\d{2}:?\d{2})?\s*$)"));
    const auto m = re.match(raw);
    if (!m.hasMatch())
        return std::nullopt;
    date = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid())
        return std::nullopt;
    int ms = 0;
    if (const QString frac = m.captured(7); !frac.isEmpty())
        ms = (frac + QStringLiteral("00")).left(3).toInt();
    time = QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), ms);
    if (!time.isValid())
        return std::nullopt;
    return QDateTime(date, time);
}

QString isoDate(const QDateTime& dt)
{
    return dt.date().toString(QStringLiteral("yyyy-MM-dd"));
}

QString formatReceiptDateTime(const QDateTime& dt)
{
    return QLocale::c().toString(dt, QStringLiteral("yyyy-MM-dd hh:mm AP"));
}

QString formatReceiptDateTime(const QString& isoLocal)
{
    // Stored canonical text is rewritten character by character: long lists (a year's report)
    // format one per row, and a date-time object per row costs a time-zone lookup each.
    QDate date;
    QTime time;
    if (!parseCanonicalIso(isoLocal, &date, &time) || !date.isValid() || !time.isValid()) {
        const auto parsed = parseIsoLocal(isoLocal);
        return parsed ? formatReceiptDateTime(*parsed) : isoLocal;
    }
    const int hour12 = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
    QString out;
    out.reserve(19);
    out.append(QStringView(isoLocal).left(10));
    out.append(u' ');
    out.append(QChar(u'0' + hour12 / 10));
    out.append(QChar(u'0' + hour12 % 10));
    out.append(u':');
    out.append(QStringView(isoLocal).mid(14, 2));
    out.append(time.hour() < 12 ? QStringLiteral(" AM") : QStringLiteral(" PM"));
    return out;
}

QString formatReportDate(const QDate& d)
{
    return QLocale::c().toString(d, QStringLiteral("MMM dd, yyyy"));
}

std::optional<double> parseDecimal(const QString& text)
{
    static const QRegularExpression re(QStringLiteral(R"(^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$)"));
    const QString t = text.trimmed();
    if (!re.match(t).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

} // namespace tavrin
