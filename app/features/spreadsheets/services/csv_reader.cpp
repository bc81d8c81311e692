/*
 * Turns delimited bytes into records by feeding libcsv in blocks and passing each finished record
 * to a callback, with its number and a byte offset to resume from. The separator and the
 * byte-order mark are read from the first block; one Parser then carries the state across blocks.
 * A full read and a resumed one share readOn, so both check and end the same way. Failures become
 * AppError, while a callback that returns false ends the reading quietly.
 */
#include "csv_reader.h"

#include "core/errors.h"

#include <QFile>

#include <csv.h>

#include <algorithm>

namespace tavrin {

const QString CsvReader::kUnreadable = QStringLiteral("The file cannot be read: %1");
const QString CsvReader::kMalformed = QStringLiteral("The file is not a readable spreadsheet text (%1).");

namespace {

constexpr qint64 kChunk = 1 << 16;

// Only the space is trimmed around unquoted fields: a tab may be the separator.
int isSpace(unsigned char c)
{
    return c == ' ';
}

// Holds the libcsv state for one read. Use it in place and do not copy it: the destructor frees
// libcsv's own buffer, and `fn` only points at the caller's callback, which must outlive the
// parser.
struct Parser {
    csv_parser p{};
    QStringList fields;
    qint64 record = 0;
    qint64 start = 0; // where the record being read can be read again from
    bool ended = false; // a record ended in the last piece fed
    bool stopped = false;
    const CsvReader::RecordFn* fn = nullptr;

    // The count starts one below firstRecord because onRecord adds one before it calls the
    // callback: firstRecord 1 is stored as 0 and reported as 1.
    explicit Parser(char delimiter, const CsvReader::RecordFn& f, qint64 firstRecord = 1, qint64 offset = 0)
        : record(firstRecord - 1), start(offset), fn(&f)
    {
        if (csv_init(&p, 0) != 0)
            throw AppError(CsvReader::kMalformed.arg(QStringLiteral("out of memory")));
        csv_set_delim(&p, static_cast<unsigned char>(delimiter));
        csv_set_space_func(&p, isSpace);
    }
    ~Parser() { csv_free(&p); }

    static void onField(void* data, size_t len, void* self)
    {
        // The length is needed because libcsv does not end the field with a zero byte under these
        // options.
        auto* me = static_cast<Parser*>(self);
        me->fields.append(QString::fromUtf8(static_cast<const char*>(data), qsizetype(len)));
    }
    static void onRecord(int, void* self)
    {
        auto* me = static_cast<Parser*>(self);
        me->ended = true;
        if (me->stopped) {
            me->fields.clear();
            return;
        }
        ++me->record;
        // The callback sees the parser's own list, which is emptied right after, so it must copy
        // what it wants to keep.
        if (!(*me->fn)(me->fields, me->record, me->start))
            me->stopped = true;
        me->fields.clear();
    }

    void parse(const char* data, size_t size)
    {
        // csv_parse returns how many bytes it took; fewer than given means that it stopped on an
        // error.
        if (csv_parse(&p, data, size, onField, onRecord, this) != size)
            throw AppError(CsvReader::kMalformed.arg(QString::fromUtf8(csv_strerror(csv_error(&p)))));
    }
    // Fed a line at a time (up to each CR or LF): a line in which a record ended is where the
    // next one can be read again from, since a fresh parser starts there between records.
    void feed(const char* data, qsizetype size, qint64 at)
    {
        const char* const end = data + size;
        for (const char* from = data; from < end && !stopped;) {
            // With "a,b\r\nc,d" the first piece ends after CR and `start` becomes 4. The LF is
            // then fed alone and ends no record, so the second record reports 4. A line break
            // inside quotes ends a piece but no record, and `start` stays put.
            const char* line = std::find_if(from, end, [](char c) { return c == '\n' || c == '\r'; });
            const char* upTo = line < end ? line + 1 : end;
            ended = false;
            parse(from, size_t(upTo - from));
            at += upTo - from;
            from = upTo;
            if (ended && line < end)
                start = at;
        }
    }
    void finish()
    {
        // Delivers the last record when the text does not end with a line break.
        if (csv_fini(&p, onField, onRecord, this) != 0)
            throw AppError(CsvReader::kMalformed.arg(QString::fromUtf8(csv_strerror(csv_error(&p)))));
    }
};

qsizetype bomLength(const QByteArray& head)
{
    return head.startsWith("\xEF\xBB\xBF") ? 3 : 0;
}

} // namespace

char CsvReader::detectDelimiter(const QByteArray& head)
{
    int comma = 0, semicolon = 0, tab = 0;
    bool quoted = false;
    for (qsizetype i = bomLength(head); i < head.size(); ++i) {
        const char c = head.at(i);
        if (c == '"') {
            quoted = !quoted; // a doubled quote toggles twice
        } else if (!quoted) {
            if (c == '\n' || c == '\r')
                break;
            if (c == ',')
                ++comma;
            else if (c == ';')
                ++semicolon;
            else if (c == '\t')
                ++tab;
        }
    }
    // Ties go to the comma first, then to the tab: "a;b,c" counts one each and gives a comma,
    // "a;b;c,d" gives a semicolon.
    if (tab > comma && tab >= semicolon)
        return '\t';
    if (semicolon > comma)
        return ';';
    return ',';
}

char CsvReader::readBytes(const QByteArray& bytes, const RecordFn& fn)
{
    const char delimiter = detectDelimiter(bytes.left(kChunk));
    const qsizetype skip = bomLength(bytes);
    Parser parser(delimiter, fn, 1, skip);
    for (qsizetype at = skip; at < bytes.size() && !parser.stopped; at += kChunk)
        parser.feed(bytes.constData() + at, std::min<qsizetype>(kChunk, bytes.size() - at), at);
    if (!parser.stopped)
        parser.finish();
    return delimiter;
}

namespace {

void readOn(QFile& file, QByteArray chunk, qint64 at, Parser& parser)
{
    while (!chunk.isEmpty() && !parser.stopped) {
        // UTF-16 text in Latin letters is refused here too, since every second byte of it is zero.
        if (chunk.contains('\0'))
            throw AppError(CsvReader::kMalformed.arg(QStringLiteral("it holds binary data")), file.fileName());
        parser.feed(chunk.constData(), chunk.size(), at);
        at += chunk.size();
        chunk = file.read(kChunk);
    }
    // read() returns nothing both at the end and on failure, so the error is checked before
    // finish() can deliver a record cut short.
    if (file.error() != QFileDevice::NoError)
        throw AppError(CsvReader::kUnreadable.arg(file.errorString()), file.fileName());
    if (!parser.stopped)
        parser.finish();
}

} // namespace

char CsvReader::readFile(const QString& path, const RecordFn& fn)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(kUnreadable.arg(file.errorString()), path);
    QByteArray chunk = file.read(kChunk);
    const char delimiter = detectDelimiter(chunk);
    const qsizetype skip = bomLength(chunk);
    Parser parser(delimiter, fn, 1, skip);
    // Offsets count from the start of the file, mark included: with a mark, the first record
    // reports 3.
    readOn(file, chunk.mid(skip), skip, parser);
    return delimiter;
}

void CsvReader::readFileFrom(const QString& path, qint64 offset, char delimiter, qint64 firstRecord,
                             const RecordFn& fn)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(offset))
        throw AppError(kUnreadable.arg(file.errorString()), path);
    // The separator is passed in, not detected again, because a record in the middle of the file
    // may hold other characters in greater number.
    Parser parser(delimiter, fn, firstRecord, offset);
    readOn(file, file.read(kChunk), offset, parser);
}

} // namespace tavrin
