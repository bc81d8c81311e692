#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

namespace tavrin {

// Reads delimited text (CSV, TSV, semicolon lists) record by record with libcsv: quoted fields
// with separators and line breaks, CR, LF or CRLF line ends, an optional UTF-8 byte-order
// mark. The separator is taken from the first record. Memory stays flat in the file's length.
class CsvReader {
public:
    // Called with each record's fields, its number (1 = the first record; blank lines are not
    // records) and the byte of the file where reading can start again to get it back (the
    // record's first line, or a blank line before it). Returning false stops the reading.
    using RecordFn = std::function<bool(const QStringList& fields, qint64 record, qint64 offset)>;

    // The separator of the first record of `head`: the one of comma, semicolon and tab that
    // occurs most outside quotes; a comma when none does.
    static char detectDelimiter(const QByteArray& head);

    // Returns the separator used. Throws AppError when the file cannot be read or is not text.
    static char readFile(const QString& path, const RecordFn& fn);
    // Reads on from `offset` (an offset a record was given), with the separator of the first
    // read, numbering records from `firstRecord`.
    static void readFileFrom(const QString& path, qint64 offset, char delimiter, qint64 firstRecord,
                             const RecordFn& fn);
    static char readBytes(const QByteArray& bytes, const RecordFn& fn);

    static const QString kUnreadable;
    static const QString kMalformed;
};

} // namespace tavrin
