#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class QIODevice;

namespace tavrin {

// Writes comma-separated UTF-8 text with a byte-order mark (so spreadsheet programs read the
// letters right) and CRLF line ends. Text cells that a spreadsheet would run as a formula
// (starting with =, +, -, @, tab or CR) get a leading apostrophe; the catalogue import takes
// it off again.
class CsvWriter {
public:
    explicit CsvWriter(QIODevice& out);

    void text(const QString& value);
    void number(double value);
    void integer(qint64 value);
    void empty();
    void endRow();
    void row(const QStringList& texts);
    // Throws AppError when the device refused a write.
    void flush();

    static QString guardText(const QString& value);
    // A number in the shortest form that reads back exactly, never in exponent form.
    static QString numberText(double value);

private:
    void cell(const QByteArray& bytes);
    QIODevice& m_out;
    QByteArray m_buffer;
    bool m_first = true;
};

} // namespace tavrin
