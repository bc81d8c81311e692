/*
 * Collects encoded cells in a memory buffer and hands them to the device in blocks. Each cell
 * passes through cell(), which places the commas; endRow() resets that and flushes once 64 KB are
 * waiting. The destructor writes nothing, so the caller must call flush() after the last row.
 */
#include "csv_writer.h"

#include "core/errors.h"

#include <QIODevice>
#include <QLocale>

#include <cmath>

namespace tavrin {

namespace {
constexpr qsizetype kFlushAt = 1 << 16;
}

CsvWriter::CsvWriter(QIODevice& out) : m_out(out)
{
    m_buffer.reserve(kFlushAt + 1024);
    m_buffer.append("\xEF\xBB\xBF");
}

QString CsvWriter::guardText(const QString& value)
{
    // "=1+1" becomes "'=1+1". Numbers do not come through here, so a negative amount keeps its
    // plain minus sign.
    if (!value.isEmpty()) {
        const QChar c = value.at(0);
        if (c == u'=' || c == u'+' || c == u'-' || c == u'@' || c == u'\t' || c == u'\r')
            return QLatin1Char('\'') + value;
    }
    return value;
}

QString CsvWriter::numberText(double value)
{
    if (value == 0)
        return QStringLiteral("0"); // never "-0"
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

void CsvWriter::cell(const QByteArray& bytes)
{
    if (!m_first)
        m_buffer.append(',');
    m_first = false;
    m_buffer.append(bytes);
}

void CsvWriter::text(const QString& value)
{
    QByteArray utf8 = guardText(value).toUtf8();
    bool quote = false;
    for (const char c : utf8)
        if (c == ',' || c == '"' || c == '\n' || c == '\r' || c == ';' || c == '\t') {
            quote = true;
            break;
        }
    if (!quote && (utf8.startsWith(' ') || utf8.endsWith(' ')))
        quote = true; // unquoted spaces at the ends are trimmed by readers
    if (quote) {
        // Inner quotes are doubled before the outer ones are added, or those would be doubled too:
        // a"b becomes "a""b".
        utf8.replace("\"", "\"\"");
        utf8.prepend('"');
        utf8.append('"');
    }
    cell(utf8);
}

void CsvWriter::number(double value)
{
    cell(numberText(value).toLatin1());
}

void CsvWriter::integer(qint64 value)
{
    cell(QByteArray::number(value));
}

void CsvWriter::empty()
{
    cell({});
}

void CsvWriter::endRow()
{
    m_buffer.append("\r\n");
    m_first = true;
    if (m_buffer.size() >= kFlushAt)
        flush();
}

void CsvWriter::row(const QStringList& texts)
{
    for (const QString& t : texts)
        text(t);
    endRow();
}

void CsvWriter::flush()
{
    if (m_buffer.isEmpty())
        return;
    // A short write counts as a failure; the buffer is cleared only after all of it was taken.
    if (m_out.write(m_buffer) != m_buffer.size())
        throw AppError(QStringLiteral("The file could not be written: %1").arg(m_out.errorString()));
    m_buffer.clear();
}

} // namespace tavrin
