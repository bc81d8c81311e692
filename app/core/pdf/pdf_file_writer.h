#pragma once

#include <QByteArray>
#include <QByteArrayView>

class QString;

#include <vector>

namespace tavrin::pdf {

// The file structure of a PDF: numbered objects written one after the other, then the
// cross-reference table and trailer. Objects may be reserved early (a page tree that pages
// point to) and written later.
class PdfFileWriter {
public:
    PdfFileWriter();
    // A new object number, to be written later with beginObject().
    int reserve();
    // Starts object `id`; its body is appended to out() until endObject().
    void beginObject(int id);
    void endObject();
    // Writes object `id` as a stream; `dict` holds extra dictionary entries ("/Length" and the
    // filter are added). Compressed with Flate at `level` (0 stores the bytes as they are).
    void writeStream(int id, QByteArrayView data, QByteArrayView dict = {}, int level = 6);
    QByteArray& out() { return m_out; }
    // The whole file; `root` is the catalog, `info` the document information dictionary.
    QByteArray finish(int root, int info);

private:
    QByteArray m_out;
    std::vector<qint64> m_offsets; // by object number - 1; -1 while only reserved
};

// Numbers as content streams want them: no exponent, at most three decimals, no trailing zeros.
void appendNumber(QByteArray& out, double value);
void appendInt(QByteArray& out, qint64 value);
// A text string in UTF-16BE hex with its byte order mark.
QByteArray pdfTextString(const QString& text);

} // namespace tavrin::pdf
