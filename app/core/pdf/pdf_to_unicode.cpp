/*
 * Turns a font's cmap table around, from glyph to character, and writes the result as the CMap
 * text that lets a PDF viewer copy and search glyph-drawn text. glyphCodes() parses the table
 * through reverseCmap() and hands out a shared, read-only vector indexed by glyph id.
 * toUnicodeCMap() looks up each glyph of a subset in such a vector, spells it through glyphText()
 * and emits one mapping. The cache in glyphCodes() is the only state kept between calls.
 */
#include "core/pdf/pdf_to_unicode.h"

#include "core/pdf/pdf_file_writer.h"

#include <QHash>
#include <QMutex>
#include <QRawFont>

#include <algorithm>

namespace tavrin::pdf {

namespace {

quint16 be16(const uchar* p) { return quint16((p[0] << 8) | p[1]); }
quint32 be32(const uchar* p) { return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | p[3]; }

// Code point of each glyph (the lowest one mapping to it), read from the font's cmap.
std::vector<char32_t> reverseCmap(const QByteArray& cmap)
{
    std::vector<char32_t> out;
    const auto* d = reinterpret_cast<const uchar*>(cmap.constData());
    const qsizetype n = cmap.size();
    if (n < 4)
        return out;
    // Glyph 0 is the missing-glyph shape and gets no code. The vector grows only to the highest
    // glyph mapped, so readers must check its size before indexing. If U+0020 and U+00A0 both map
    // to glyph 3, out[3] ends as 0x20 in either order.
    auto put = [&](quint32 glyph, char32_t code) {
        if (glyph == 0 || glyph > 0xFFFF)
            return;
        if (out.size() <= glyph)
            out.resize(glyph + 1, 0);
        if (out[glyph] == 0 || code < out[glyph])
            out[glyph] = code;
    };
    // The best subtable: full Unicode (format 12) over the basic plane (format 4).
    qsizetype best = -1;
    int bestRank = 0;
    const int tables = be16(d + 2);
    for (int i = 0; i < tables; ++i) {
        const qsizetype rec = 4 + qsizetype(i) * 8;
        if (rec + 8 > n)
            break;
        const int platform = be16(d + rec), encoding = be16(d + rec + 2);
        const qsizetype offset = be32(d + rec + 4);
        if (offset + 2 > n)
            continue;
        const int format = be16(d + offset);
        const bool unicode = platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10));
        const int rank = !unicode ? 0 : format == 12 ? 2 : format == 4 ? 1 : 0;
        // Rank 0 covers subtables that are not Unicode and formats not read below; if nothing else
        // is found, best stays -1. The strict comparison keeps the first of equal ranks.
        if (rank > bestRank) {
            bestRank = rank;
            best = offset;
        }
    }
    if (best < 0)
        return out;
    const uchar* t = d + best;
    const qsizetype room = n - best;
    if (bestRank == 2) {
        if (room < 16)
            return out;
        const quint32 groups = be32(t + 12);
        // The group count is the font's own claim, so the walk also ends at the last whole 12-byte
        // record inside the table.
        for (quint32 g = 0; g < groups && 16 + qsizetype(g + 1) * 12 <= room; ++g) {
            const uchar* r = t + 16 + qsizetype(g) * 12;
            const quint32 first = be32(r), last = std::min<quint32>(be32(r + 4), 0x10FFFF);
            const quint32 glyph = be32(r + 8);
            // Glyph ids have 16 bits, so a longer run from a valid first glyph would only give ids
            // that put() drops. First 0x41, last 0x43 and glyph 36 fill glyphs 36 to 38.
            for (quint32 c = first; c <= last && c - first < 0x10000; ++c)
                put(glyph + (c - first), c);
        }
        return out;
    }
    if (room < 14)
        return out;
    const int segments = be16(t + 6) / 2;
    // Four parallel arrays of 16-bit values, with two bytes of padding after the end codes. Three
    // segments put them at 14, 22, 28 and 34.
    const qsizetype ends = 14, starts = 16 + 2 * qsizetype(segments), deltas = starts + 2 * segments,
                    ranges = deltas + 2 * segments;
    if (ranges + 2 * segments > room)
        return out;
    for (int s = 0; s < segments; ++s) {
        const quint32 last = be16(t + ends + 2 * s), first = be16(t + starts + 2 * s);
        const quint16 delta = be16(t + deltas + 2 * s);
        const quint16 rangeOffset = be16(t + ranges + 2 * s);
        for (quint32 c = first; c <= last && c != 0xFFFF; ++c) {
            quint32 glyph;
            if (rangeOffset == 0) {
                // The sum wraps at 16 bits, so a delta can count backwards: code 0x41 with delta
                // 0xFFE3 is glyph 36.
                glyph = (c + delta) & 0xFFFF;
            } else {
                // The range offset counts bytes from its own slot in the ranges array, so the
                // address starts at that slot.
                const qsizetype at = ranges + 2 * s + rangeOffset + 2 * qsizetype(c - first);
                if (at + 2 > room)
                    break;
                glyph = be16(t + at);
                if (glyph != 0)
                    glyph = (glyph + delta) & 0xFFFF;
            }
            put(glyph, c);
        }
    }
    return out;
}

void appendHex16(QByteArray& out, quint32 v)
{
    static const char hex[] = "0123456789ABCDEF";
    const char four[4] = {hex[(v >> 12) & 15], hex[(v >> 8) & 15], hex[(v >> 4) & 15], hex[v & 15]};
    out.append(four, 4);
}

} // namespace

// Reverse cmaps are read once per font for the life of the program (documents are built on
// worker threads, so the cache is locked). Cache and lock are never destroyed: a document still
// being built on a lane while the program exits must not meet them half torn down.
std::shared_ptr<const std::vector<char32_t>> glyphCodes(const QRawFont& raw)
{
    static QMutex* const mutex = new QMutex;
    static auto* const cache = new QHash<QString, std::shared_ptr<const std::vector<char32_t>>>;
    // Size is left out of the key because the cmap does not depend on it.
    const QString key = raw.familyName() + u'\n' + raw.styleName() + u'\n' + QString::number(raw.weight())
        + u'\n' + QString::number(int(raw.style()));
    // Held through the parse as well: the slot is a reference into the hash, which another
    // thread's insertion could move.
    QMutexLocker lock(mutex);
    auto& slot = (*cache)[key];
    if (!slot)
        slot = std::make_shared<const std::vector<char32_t>>(reverseCmap(raw.fontTable("cmap")));
    return slot;
}

QString glyphText(char32_t code)
{
    switch (code) {
    case 0xFB00: return QStringLiteral("ff");
    case 0xFB01: return QStringLiteral("fi");
    case 0xFB02: return QStringLiteral("fl");
    case 0xFB03: return QStringLiteral("ffi");
    case 0xFB04: return QStringLiteral("ffl");
    case 0xFB06: return QStringLiteral("st");
    default: return code ? QString::fromUcs4(&code, 1) : QString();
    }
}

QByteArray toUnicodeCMap(const QList<quint32>& glyphs, const std::vector<char32_t>& codes, bool codesAreGlyphs)
{
    QByteArray entries;
    int count = 0;
    QByteArray out("/CIDInit/ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                   "/CIDSystemInfo<</Registry(Adobe)/Ordering(UCS)/Supplement 0>>def\n"
                   "/CMapName/Adobe-Identity-UCS def\n/CMapType 2 def\n"
                   "1 begincodespacerange\n<0000><FFFF>\nendcodespacerange\n");
    auto flush = [&] {
        if (count == 0)
            return;
        appendInt(out, count);
        out.append(" beginbfchar\n");
        out.append(entries);
        out.append("endbfchar\n");
        entries.clear();
        count = 0;
    };
    // Entry 0 gets no mapping in either mode.
    for (qsizetype id = 1; id < glyphs.size(); ++id) {
        const quint32 old = glyphs[id];
        const QString text = old < codes.size() ? glyphText(codes[old]) : QString();
        if (text.isEmpty())
            continue;
        entries.append('<');
        // Glyph 36 at index 5 with code 0x41 gives <0005><0041>, or <0024><0041> when codes are
        // glyph ids.
        appendHex16(entries, codesAreGlyphs ? old : quint32(id));
        entries.append("><");
        // The text goes out as UTF-16 units, so a ligature or a character beyond the basic plane
        // takes several groups of four digits.
        for (QChar c : text)
            appendHex16(entries, c.unicode());
        entries.append(">\n");
        if (++count == 100) // the most one block may hold
            flush();
    }
    flush();
    out.append("endcmap\nCMapName currentdict/CMap defineresource pop\nend\nend\n");
    return out;
}

} // namespace tavrin::pdf
