/*
 * Builds a PDF in one growing byte buffer. Object numbers are handed out first, and each object's
 * byte offset is noted when its body begins, so objects may be written in a different order from
 * their numbers. Streams are optionally compressed before they are appended, and finishing turns
 * the noted offsets into the cross-reference table. The number and text helpers append or return
 * PDF syntax and keep no state.
 */
#include "pdf_file_writer.h"

#include <QString>

#include <libdeflate.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>

namespace tavrin::pdf {

namespace {

// One compressor per level and thread, made once: libdeflate compresses a whole buffer at a
// time, two to three times as fast as zlib at its fastest level, into the same zlib format.
class Deflater {
public:
    ~Deflater()
    {
        if (m_compressor)
            libdeflate_free_compressor(m_compressor);
    }

    QByteArray run(QByteArrayView data, int level)
    {
        // The level counts only on the first call, so an instance must be given the same level
        // every time; deflate() ensures this by indexing with it.
        if (!m_compressor)
            m_compressor = libdeflate_alloc_compressor(level);
        if (!m_compressor)
            throw std::runtime_error("PDF stream compression failed");
        QByteArray out;
        // Sized for the worst case, then cut to the bytes really written.
        out.resize(qsizetype(libdeflate_zlib_compress_bound(m_compressor, size_t(data.size()))));
        const size_t written =
            libdeflate_zlib_compress(m_compressor, data.data(), size_t(data.size()), out.data(), size_t(out.size()));
        if (written == 0)
            throw std::runtime_error("PDF stream compression failed");
        out.resize(qsizetype(written));
        return out;
    }

private:
    libdeflate_compressor* m_compressor = nullptr;
};

QByteArray deflate(QByteArrayView data, int level)
{
    constexpr int kMostLevel = 12;
    // Per thread because a libdeflate compressor holds working state that two threads must not use
    // at once.
    thread_local Deflater deflaters[kMostLevel + 1];
    const int l = std::clamp(level, 1, kMostLevel);
    return deflaters[l].run(data, l);
}

} // namespace

PdfFileWriter::PdfFileWriter()
{
    // The binary comment marks the file as binary for transfer programs.
    m_out.reserve(1 << 16);
    m_out.append("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
}

int PdfFileWriter::reserve()
{
    // Numbers start at 1, since entry 0 of the cross-reference table is the head of the free list.
    m_offsets.push_back(-1);
    return int(m_offsets.size());
}

void PdfFileWriter::beginObject(int id)
{
    // Needs an id from reserve(), and must run before anything of the object is appended.
    m_offsets[size_t(id - 1)] = m_out.size();
    appendInt(m_out, id);
    m_out.append(" 0 obj\n");
}

void PdfFileWriter::endObject()
{
    m_out.append("\nendobj\n");
}

void PdfFileWriter::writeStream(int id, QByteArrayView data, QByteArrayView dict, int level)
{
    QByteArray packed;
    // Packed before the object begins: the length precedes the data, and a throw here leaves no
    // half-written object.
    if (level > 0)
        packed = deflate(data, level);
    const QByteArrayView body = level > 0 ? QByteArrayView(packed) : data;
    beginObject(id);
    m_out.append("<<");
    m_out.append(dict);
    if (level > 0)
        m_out.append("/Filter/FlateDecode");
    m_out.append("/Length ");
    appendInt(m_out, body.size());
    m_out.append(">>\nstream\n");
    m_out.append(body);
    m_out.append("\nendstream");
    endObject();
}

QByteArray PdfFileWriter::finish(int root, int info)
{
    // Taken before the table is appended, as startxref must point at its first byte.
    const qint64 xref = m_out.size();
    m_out.append("xref\n0 ");
    appendInt(m_out, qint64(m_offsets.size()) + 1);
    m_out.append("\n0000000000 65535 f \n");
    char entry[32];
    for (qint64 offset : m_offsets) {
        // An object reserved and never written is listed as free.
        if (offset < 0)
            std::snprintf(entry, sizeof entry, "%010d 00000 f \n", 0);
        else
            std::snprintf(entry, sizeof entry, "%010lld 00000 n \n", static_cast<long long>(offset));
        // Entries are exactly 20 bytes, line end included, because readers find them by position.
        m_out.append(entry, 20);
    }
    m_out.append("trailer\n<</Size ");
    appendInt(m_out, qint64(m_offsets.size()) + 1);
    m_out.append("/Root ");
    appendInt(m_out, root);
    m_out.append(" 0 R/Info ");
    appendInt(m_out, info);
    m_out.append(" 0 R>>\nstartxref\n");
    appendInt(m_out, xref);
    m_out.append("\n%%EOF\n");
    // Moves the buffer out, so this is the last call on a writer.
    return std::move(m_out);
}

void appendInt(QByteArray& out, qint64 value)
{
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, r.ptr - buf);
}

void appendNumber(QByteArray& out, double value)
{
    // Three decimals of a device unit (1/1200 inch) or a point are far below what shows.
    // Written into a buffer and appended once: content streams are mostly numbers.
    const double rounded = std::round(value * 1000.0);
    // NaN, infinity and values too large for the integer steps below become 0.
    if (!std::isfinite(rounded) || std::fabs(rounded) > 9.0e15) {
        out.append('0');
        return;
    }
    char buf[32];
    char* p = buf;
    qint64 milli = qint64(rounded);
    if (milli < 0) {
        *p++ = '-';
        milli = -milli;
    }
    p = std::to_chars(p, buf + sizeof buf, milli / 1000).ptr;
    // For 12.05, milli is 12050 and frac 50: ".050" is written, then trimmed to give "12.05".
    const int frac = int(milli % 1000);
    if (frac != 0) {
        *p++ = '.';
        *p++ = char('0' + frac / 100);
        *p++ = char('0' + frac / 10 % 10);
        *p++ = char('0' + frac % 10);
        while (p[-1] == '0')
            --p;
    }
    out.append(buf, p - buf);
}

QByteArray pdfTextString(const QString& text)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out("<FEFF");
    // Goes by UTF-16 unit, so a surrogate pair gives eight digits; "A" gives <FEFF0041>.
    for (QChar c : text) {
        const ushort u = c.unicode();
        const char four[4] = {hex[u >> 12], hex[(u >> 8) & 15], hex[(u >> 4) & 15], hex[u & 15]};
        out.append(four, 4);
    }
    out.append('>');
    return out;
}

} // namespace tavrin::pdf
