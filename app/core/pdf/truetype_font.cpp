/*
 * Reads a font's tables into a TrueTypeFont and writes subsets of it as complete font files for
 * embedding. forFont() consults a locked cache; on a miss readFont() chooses the source of the
 * tables, and fromTables() checks them and keeps what later calls need. The metric and glyph
 * lookups rely on those checks instead of repeating them. subset() gathers the requested glyphs
 * and the components they reach, renumbers them and lays out a new file, while CFF outlines go to
 * font_subsetter. Finished fonts are handed out as const and shared between callers.
 */
#include "core/pdf/truetype_font.h"

#include "core/pdf/font_subsetter.h"

#include <QHash>
#include <QMutex>
#include <QRawFont>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace tavrin::pdf {

namespace {

// Big-endian reads; callers check the bounds first.
quint16 u16(const char* p)
{
    // Plain char may be signed; without uchar, a byte of 0x80 or more would spread its sign over
    // the high bits.
    const auto* b = reinterpret_cast<const uchar*>(p);
    return quint16((b[0] << 8) | b[1]);
}
qint16 s16(const char* p) { return qint16(u16(p)); }
quint32 u32(const char* p) { return (quint32(u16(p)) << 16) | u16(p + 2); }

void put16(char* p, quint32 v)
{
    // Bits above the low 16 are dropped, which lets put32() pass the whole value for its second
    // half.
    p[0] = char(v >> 8);
    p[1] = char(v);
}
void put32(char* p, quint32 v)
{
    put16(p, v >> 16);
    put16(p + 2, v);
}

// Must stay constexpr: subset() uses the tags as case labels. The first letter lands in the
// highest byte, so comparing numbers sorts tags alphabetically.
constexpr quint32 tagOf(const char* tag)
{
    return (quint32(uchar(tag[0])) << 24) | (quint32(uchar(tag[1])) << 16)
        | (quint32(uchar(tag[2])) << 8) | quint32(uchar(tag[3]));
}

// Tables and glyphs start on four-byte boundaries: 5 becomes 8, and 8 stays 8.
constexpr qsizetype padded(qsizetype size) { return (size + 3) & ~qsizetype(3); }

// The sum of a table's big-endian words, the last one zero-padded.
quint32 checksum(const char* data, qsizetype size)
{
    // The sum wraps modulo 2^32, as the format defines it. Bytes 00 00 00 01 80 give 1 +
    // 0x80000000 = 0x80000001.
    quint32 sum = 0;
    qsizetype i = 0;
    for (; i + 4 <= size; i += 4)
        sum += u32(data + i);
    if (i < size) {
        char last[4] = {0, 0, 0, 0};
        std::memcpy(last, data + i, size_t(size - i));
        sum += u32(last);
    }
    return sum;
}

// Byte sizes of the fixed parts. fromTables() turns away shorter head and hhea tables, so reads
// and copies at fixed offsets stay inside them.
constexpr int kHeadSize = 54;
constexpr int kHheaSize = 36;
constexpr int kPostHeaderSize = 32;
constexpr int kGlyphHeaderSize = 10;
constexpr quint32 kHeadMagic = 0x5F0F3CF5;
constexpr quint32 kChecksumMagic = 0xB1B0AFBA;
// Real fonts nest composites two or three deep; deeper is treated as damage.
constexpr int kMaxCompositeDepth = 16;
// PostScript names are limited to 63 characters.
constexpr int kMaxNameLength = 63;

// OS/2 fsType bits.
constexpr quint16 kRestrictedLicense = 0x0002;
constexpr quint16 kPreviewPrintEmbedding = 0x0004;
constexpr quint16 kEditableEmbedding = 0x0008;
constexpr quint16 kNoSubsetting = 0x0100;
constexpr quint16 kBitmapEmbeddingOnly = 0x0200;

// Composite glyph component flags.
constexpr quint16 kArgsAreWords = 0x0001;
constexpr quint16 kHaveScale = 0x0008;
constexpr quint16 kMoreComponents = 0x0020;
constexpr quint16 kHaveXYScale = 0x0040;
constexpr quint16 kHaveTwoByTwo = 0x0080;

// What remains can stand in a PDF name without escapes: "Liberation Sans" becomes LiberationSans.
// The result may be empty, so callers need a fallback.
QByteArray squeezedName(const QByteArray& name)
{
    QByteArray out;
    for (char c : name) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'
            || c == '_')
            out.append(c);
        if (out.size() == kMaxNameLength)
            break;
    }
    return out;
}

// Name id 6 from the name table: Windows (UTF-16) first, then Unicode, then Macintosh Roman.
QByteArray postScriptNameFrom(const QByteArray& name)
{
    if (name.size() < 6)
        return {};
    const char* d = name.constData();
    const int count = u16(d + 2);
    const qsizetype strings = u16(d + 4);
    QByteArray best;
    int bestRank = 0;
    for (int i = 0; i < count; ++i) {
        const qsizetype rec = 6 + qsizetype(i) * 12;
        if (rec + 12 > name.size())
            break;
        if (u16(d + rec + 6) != 6)
            continue;
        const int platform = u16(d + rec);
        const int rank = platform == 3 ? 3 : platform == 0 ? 2 : platform == 1 ? 1 : 0;
        // Only a better platform replaces the name already found, so the first usable record of
        // each rank wins.
        if (rank <= bestRank)
            continue;
        const qsizetype length = u16(d + rec + 8);
        const qsizetype at = strings + u16(d + rec + 10);
        if (at + length > name.size())
            continue;
        QByteArray text;
        if (platform == 1) {
            text = QByteArray(d + at, length);
        } else {
            // UTF-16 is cut down to single bytes here. A unit with a nonzero high byte becomes
            // '?', which squeezedName() then removes.
            for (qsizetype k = 0; k + 1 < length; k += 2)
                text.append(d[at + k] == 0 ? d[at + k + 1] : '?');
        }
        text = squeezedName(text);
        // The rank rises only when some name is left, so a Windows record without usable letters
        // does not shut out a Macintosh one.
        if (!text.isEmpty()) {
            best = text;
            bestRank = rank;
        }
    }
    return best;
}

// Symbolic fonts carry only a Windows symbol cmap (3,0); everything else is text.
bool isSymbolic(const QByteArray& cmap)
{
    if (cmap.size() < 4)
        return false;
    const char* d = cmap.constData();
    const int count = u16(d + 2);
    bool symbol = false;
    for (int i = 0; i < count; ++i) {
        const qsizetype rec = 4 + qsizetype(i) * 8;
        if (rec + 8 > cmap.size())
            break;
        const int platform = u16(d + rec);
        const int encoding = u16(d + rec + 2);
        // One symbol subtable is not enough to decide: a Unicode subtable later in the list still
        // makes the font a text font, so the loop goes on.
        if (platform == 3 && encoding == 0)
            symbol = true;
        else if (platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10)))
            return false;
    }
    return symbol;
}

// Whether OS/2 fsType lets us embed a subset of the outlines. Older fonts may set several
// licence bits; the least restrictive one counts.
bool embeddingAllowed(const QByteArray& os2)
{
    // fsType lies at offset 8. A missing or shorter table states no restriction and counts as
    // permission.
    if (os2.size() < 10)
        return true;
    const quint16 fsType = u16(os2.constData() + 8);
    if (fsType & (kNoSubsetting | kBitmapEmbeddingOnly))
        return false;
    // 0x0002 alone is refused, 0x0006 passes because preview and print embedding is also granted,
    // and 0x0000 passes as unrestricted.
    return !(fsType & kRestrictedLicense) || (fsType & (kPreviewPrintEmbedding | kEditableEmbedding));
}

// Every table the subsetter may read of a variable TrueType font (QRawFont gives tables one by
// one, not the file); layout tables are left out since they are dropped anyway.
QByteArray variableFontFile(const QRawFont& raw)
{
    QList<std::pair<quint32, QByteArray>> tables;
    for (const char* tag : {"head", "hhea", "hmtx", "maxp", "OS/2", "post", "name", "cmap", "glyf", "loca", "cvt ",
                            "fpgm", "prep", "gasp", "fvar", "gvar", "avar", "cvar", "HVAR", "MVAR", "STAT"})
        tables.append({tagOf(tag), raw.fontTable(tag)});
    return font_subsetter::assemble(tables);
}

// Qt may draw a named instance of a variable font (its Bold, say): the default instance would
// then print another weight, so the advances Qt lays out must be the instance's.
bool drawnAsDefaultInstance(const QRawFont& raw, const TrueTypeFont& font)
{
    // The pixel size is a divisor below, and without it there is nothing to compare.
    if (raw.pixelSize() <= 0)
        return false;
    const QList<quint32> glyphs = raw.glyphIndexesForString(QStringLiteral("HAMBURGEFONTSIV hamburgefontsiv 0123456789"));
    const QList<QPointF> advances = raw.advancesForGlyphIndexes(glyphs, QRawFont::UseDesignMetrics);
    // Brings Qt's pixel advances back to font units: with 2048 units per em at 16 pixels, one
    // pixel is 128 units, so an advance of 9 pixels is compared as 1152. The margin of 1.5 units
    // absorbs rounding, and glyph 0 is skipped because it only marks a missing character.
    const double unitsPerPixel = font.unitsPerEm() / raw.pixelSize();
    for (qsizetype i = 0; i < glyphs.size() && i < advances.size(); ++i) {
        if (glyphs[i] != 0 && std::abs(advances[i].x() * unitsPerPixel - font.advance(glyphs[i])) > 1.5)
            return false;
    }
    return true;
}

std::shared_ptr<const TrueTypeFont> readFont(const QRawFont& raw, const QByteArray& fallbackName)
{
    // Only a variable font has an fvar table. A static one is read straight from Qt; a variable
    // one must first become its default instance, since fromTables() refuses any font that still
    // has fvar.
    if (raw.fontTable("fvar").isEmpty())
        return TrueTypeFont::fromTables([&raw](const char* tag) { return raw.fontTable(tag); }, fallbackName);
    const QByteArray instance = font_subsetter::defaultInstance(variableFontFile(raw));
    if (instance.isEmpty())
        return {};
    auto font = TrueTypeFont::fromTables(
        [&instance](const char* tag) { return font_subsetter::table(instance, tagOf(tag)); }, fallbackName);
    // Null also when the instance reads well but Qt draws another one.
    return font && drawnAsDefaultInstance(raw, *font) ? font : nullptr;
}

} // namespace

std::shared_ptr<const TrueTypeFont> TrueTypeFont::forFont(const QRawFont& raw)
{
    if (!raw.isValid())
        return {};
    static QMutex mutex;
    static QHash<QString, std::shared_ptr<const TrueTypeFont>> cache;
    const QString family = raw.familyName();
    // The separator keeps neighbouring fields apart, so that family "A" with style "BC" and family
    // "AB" with style "C" get different keys.
    const QChar sep(0x1f);
    const QString key = family + sep + raw.styleName() + sep + QString::number(raw.weight()) + sep
        + QString::number(int(raw.style()));
    // A font loaded from bytes without a name would share its key with every other such font.
    const bool cacheable = !family.isEmpty();
    if (cacheable) {
        QMutexLocker lock(&mutex);
        const auto it = cache.constFind(key);
        if (it != cache.constEnd())
            return *it;
    }
    // Reading happens outside the lock, so one slow font does not hold up threads that want
    // another.
    auto font = readFont(raw, (family + raw.styleName()).toLatin1());
    if (cacheable) {
        QMutexLocker lock(&mutex);
        // Another thread may have read the same font meanwhile: everyone keeps the first.
        const auto it = cache.constFind(key);
        if (it != cache.constEnd())
            return *it;
        // A null result is stored too, so a font that was refused once is not read again.
        cache.insert(key, font);
    }
    return font;
}

std::shared_ptr<const TrueTypeFont> TrueTypeFont::fromTables(const TableReader& table,
                                                             const QByteArray& fallbackName)
{
    // Returns null for a font that cannot be used. Each size test stands before the reads that
    // depend on it, and the order matters: the accessors later index these tables with no more
    // than a check of the glyph id.
    std::shared_ptr<TrueTypeFont> font(new TrueTypeFont);
    TrueTypeFont& f = *font;
    f.head_ = table("head");
    f.hhea_ = table("hhea");
    f.maxp_ = table("maxp");
    f.hmtx_ = table("hmtx");
    f.loca_ = table("loca");
    f.glyf_ = table("glyf");
    // CFF outlines stand in for glyf and loca (a font with both is read as TrueType).
    const QByteArray cff = f.glyf_.isEmpty() && f.loca_.isEmpty() ? table("CFF ") : QByteArray();
    if (f.head_.size() < kHeadSize || f.hhea_.size() < kHheaSize || f.maxp_.size() < 6
        || f.hmtx_.isEmpty() || (cff.isEmpty() && (f.loca_.isEmpty() || f.glyf_.isEmpty())))
        return {};
    const QByteArray os2 = table("OS/2");
    if (!embeddingAllowed(os2) || !table("fvar").isEmpty())
        return {};

    const char* head = f.head_.constData();
    const int locaFormat = s16(head + 50);
    f.unitsPerEm_ = u16(head + 18);
    // These reads need the head size checked above. Any other loca format would leave the width of
    // its entries unknown.
    if (u32(head + 12) != kHeadMagic || (locaFormat != 0 && locaFormat != 1)
        || f.unitsPerEm_ < 16 || f.unitsPerEm_ > 16384)
        return {};
    f.longLoca_ = locaFormat == 1;
    f.glyphCount_ = u16(f.maxp_.constData() + 4);
    f.metricsCount_ = u16(f.hhea_.constData() + 34);
    // loca has one entry more than there are glyphs, because a glyph ends where the next begins:
    // 100 glyphs need 404 bytes in the long format and 202 in the short. At least one metric is
    // required, since advance() uses metricsCount_ - 1 as an index.
    if (f.glyphCount_ < 1 || f.metricsCount_ < 1
        || (cff.isEmpty() && f.loca_.size() < qsizetype(f.glyphCount_ + 1) * (f.longLoca_ ? 4 : 2))
        || f.hmtx_.size() < qsizetype(f.metricsCount_) * 4)
        return {};

    f.bbox_ = {s16(head + 36), s16(head + 38), s16(head + 40), s16(head + 42)};
    // Bit 1 of macStyle marks an italic face.
    if (u16(head + 44) & 0x0002)
        f.flags_ |= kItalic;
    f.ascent_ = s16(f.hhea_.constData() + 4);
    // A few fonts store the descender as a positive distance.
    f.descent_ = -std::abs(int(s16(f.hhea_.constData() + 6)));
    // OS/2 has a cap height only from version 2 on. In older tables, or when the value is not
    // positive, the ascent serves instead.
    f.capHeight_ = f.ascent_;
    if (os2.size() >= 90 && u16(os2.constData()) >= 2 && s16(os2.constData() + 88) > 0)
        f.capHeight_ = s16(os2.constData() + 88);
    if (isSymbolic(table("cmap")))
        f.flags_ = (f.flags_ & ~kNonsymbolic) | kSymbolic;

    // subset() copies these tables unchanged, so their checksums are worked out once here. Empty
    // ones are left out, which is how an absent table stays absent in the subset.
    const auto keep = [&f](quint32 tag, QByteArray data) {
        if (!data.isEmpty())
            f.staticTables_.append({tag, data, checksum(data.constData(), data.size())});
    };
    QByteArray post = table("post");
    if (!cff.isEmpty()) {
        // keepGlyphs() works on a whole font file, so one is put together here. This has to come
        // before post is cut down below, as the file takes the table with its glyph names.
        f.cffFont_ = font_subsetter::assemble({{tagOf("head"), f.head_},  {tagOf("hhea"), f.hhea_},
                                               {tagOf("hmtx"), f.hmtx_},  {tagOf("maxp"), f.maxp_},
                                               {tagOf("OS/2"), os2},      {tagOf("post"), post},
                                               {tagOf("name"), table("name")}, {tagOf("cmap"), table("cmap")},
                                               {tagOf("CFF "), cff}});
    }
    if (post.size() >= kPostHeaderSize) {
        // The angle is a signed 16.16 fixed-point number: 0xFFF40000 is -786432, and divided by
        // 65536 that is -12 degrees.
        f.italicAngle_ = qint32(u32(post.constData() + 4)) / 65536.0;
        if (u32(post.constData() + 12) != 0)
            f.flags_ |= kFixedPitch;
        // Glyph names follow the header and are indexed by the old glyph ids: drop them.
        post.truncate(kPostHeaderSize);
        // Version 3.0 declares a post table without glyph names, which matches the header left
        // after the cut.
        put32(post.data(), 0x00030000);
        keep(tagOf("post"), post);
    }
    keep(tagOf("OS/2"), os2);
    // Hinted fonts draw wrongly (or not at all) without their programs.
    keep(tagOf("cvt "), table("cvt "));
    keep(tagOf("fpgm"), table("fpgm"));
    keep(tagOf("prep"), table("prep"));

    f.postScriptName_ = postScriptNameFrom(table("name"));
    if (f.postScriptName_.isEmpty())
        f.postScriptName_ = squeezedName(fallbackName);
    if (f.postScriptName_.isEmpty())
        f.postScriptName_ = "Unnamed";
    return font;
}

int TrueTypeFont::advance(quint32 glyph) const
{
    if (glyph >= quint32(glyphCount_))
        return 0;
    // Glyphs past the last full metric share its advance, as in monospaced fonts: with 3 metrics,
    // glyph 7 reads entry 2.
    const quint32 index = std::min(glyph, quint32(metricsCount_ - 1));
    return u16(hmtx_.constData() + index * 4);
}

int TrueTypeFont::leftSideBearing(quint32 glyph) const
{
    if (glyph >= quint32(glyphCount_))
        return 0;
    if (glyph < quint32(metricsCount_))
        return s16(hmtx_.constData() + glyph * 4 + 2);
    // After the full metrics of four bytes come bare side bearings of two. With 3 metrics, glyph 7
    // is at 12 + 4 * 2 = 20. Only the full metrics were size-checked on loading, so this part is
    // checked here and reads as 0 when it is cut short.
    const qsizetype at = qsizetype(metricsCount_) * 4 + qsizetype(glyph - metricsCount_) * 2;
    return at + 2 <= hmtx_.size() ? s16(hmtx_.constData() + at) : 0;
}

TrueTypeFont::Range TrueTypeFont::glyphRange(quint32 glyph) const
{
    if (glyph >= quint32(glyphCount_))
        return {};
    const char* loca = loca_.constData();
    // The short format stores half the offset, so a stored 50 means byte 100. Reading the entry
    // after the glyph's own is within bounds because of the extra entry fromTables() insists on.
    const quint32 start = longLoca_ ? u32(loca + glyph * 4) : quint32(u16(loca + glyph * 2)) * 2;
    quint32 end = longLoca_ ? u32(loca + glyph * 4 + 4) : quint32(u16(loca + glyph * 2 + 2)) * 2;
    // Like FreeType: a glyph running past the table is cut at its end.
    end = std::min(end, quint32(glyf_.size()));
    // Equal offsets mean a glyph without an outline, such as a space. Offsets that run backwards
    // are treated the same, which also keeps the subtraction from wrapping.
    if (end <= start)
        return {};
    return {start, end - start};
}

bool TrueTypeFont::isComposite(quint32 glyph) const
{
    const Range r = glyphRange(glyph);
    // A negative contour count marks a composite glyph.
    return r.length >= kGlyphHeaderSize && s16(glyf_.constData() + r.offset) < 0;
}

// Entry i of the request becomes glyph i of the subset, duplicates included, so callers can use
// list positions as codes. Components nobody asked for follow after the last entry. Glyph 0 is
// supplied only for an empty request; otherwise the first entry takes its place. The result is
// empty when the glyphs outnumber 16-bit ids.
QByteArray TrueTypeFont::subset(const QList<quint32>& requested) const
{
    static const QList<quint32> notdefOnly{0};
    const QList<quint32>& glyphs = requested.isEmpty() ? notdefOnly : requested;
    if (isCff())
        return font_subsetter::keepGlyphs(cffFont_, glyphs);

    // One slot of the subset. An empty range means the glyph is written blank but keeps its id and
    // advance. sound covers only the glyph's own component records until check() adds the verdict
    // on what they reach.
    struct Glyph {
        quint32 old;
        Range range;
        bool composite = false;
        bool sound = true;
        quint32 firstRef = 0; // into refs
        quint32 refCount = 0;
    };
    // A component's glyph id: where it stands in its composite and the old id it names.
    struct Ref {
        // The offset counts from the start of the glyph's own data, so it holds for the copy in
        // the new file too.
        quint32 at;
        quint32 old;
    };
    std::vector<Glyph> order;
    order.reserve(size_t(glyphs.size()) + 16);
    std::vector<Ref> refs;
    QHash<quint32, quint32> newIds;
    newIds.reserve(glyphs.size() + 16);
    const auto add = [&](quint32 old) {
        order.push_back({old, glyphRange(old)});
        return quint32(order.size() - 1);
    };
    // A repeated glyph gets a slot each time, but newIds keeps the first: for {0, 36, 36} both
    // slots 1 and 2 draw glyph 36, and components that name 36 point to 1.
    for (quint32 g : glyphs) {
        const quint32 id = add(g);
        if (!newIds.contains(g))
            newIds.insert(g, id);
    }

    // Walk composites (the list grows as components are found), bounds-checking each record.
    const char* glyf = glyf_.constData();
    // Goes by index and copies the range, because add() may reallocate the vector in the middle of
    // a pass.
    for (size_t i = 0; i < order.size(); ++i) {
        const Range r = order[i].range;
        if (r.length < kGlyphHeaderSize) {
            order[i].range = {};
            continue;
        }
        const char* p = glyf + r.offset;
        if (s16(p) >= 0)
            continue;
        order[i].composite = true;
        order[i].firstRef = quint32(refs.size());
        bool sound = false;
        for (quint32 pos = kGlyphHeaderSize; pos + 4 <= r.length;) {
            const quint16 flags = u16(p + pos);
            const quint32 component = u16(p + pos + 2);
            // A record is flags and glyph id, then two arguments, then an optional scale. Flags
            // 0x0029 (word arguments, one scale, more to come) give 4 + 4 + 2 = 10 bytes.
            quint32 size = 4 + ((flags & kArgsAreWords) ? 4 : 2);
            if (flags & kHaveScale)
                size += 2;
            else if (flags & kHaveXYScale)
                size += 4;
            else if (flags & kHaveTwoByTwo)
                size += 8;
            if (pos + size > r.length || component >= quint32(glyphCount_))
                break;
            refs.push_back({pos + 2, component});
            // A new component goes to the end of the list, where this same loop reaches it later.
            // That is how nested composites are followed without recursion, and a component
            // already listed is not added twice, so the walk ends.
            if (!newIds.contains(component))
                newIds.insert(component, add(component));
            pos += size;
            // Only a record that says it is the last one makes the composite sound. Leaving the
            // loop in any other way, by a truncated record or an unknown glyph id, keeps sound
            // false.
            if (!(flags & kMoreComponents)) {
                sound = true;
                break;
            }
        }
        order[i].refCount = quint32(refs.size()) - order[i].firstRef;
        order[i].sound = sound;
    }

    // A composite is drawn only when all it reaches is sound, with no cycle and no deep chain.
    enum : uchar { Unvisited, Visiting, Sound, Broken };
    // Sized here because the list of glyphs is final from this point.
    std::vector<uchar> state(order.size(), Unvisited);
    const auto check = [&](const auto& self, quint32 i, int depth) -> bool {
        if (state[i] == Sound || state[i] == Broken)
            return state[i] == Sound;
        // Meeting a glyph that is still being visited means it contains itself. With A holding B
        // and B holding A, B fails here first, and A fails because of B.
        if (state[i] == Visiting || depth > kMaxCompositeDepth)
            return false;
        Glyph& g = order[i];
        bool sound = g.sound;
        if (g.composite && sound) {
            state[i] = Visiting;
            for (quint32 k = 0; k < g.refCount && sound; ++k)
                sound = self(self, newIds.value(refs[g.firstRef + k].old), depth + 1);
        }
        state[i] = sound ? Sound : Broken;
        // Only the outline goes. The slot stays, so the ids of the other glyphs do not shift.
        if (!sound)
            g.range = {};
        return sound;
    };
    for (quint32 i = 0; i < order.size(); ++i)
        check(check, i, 0);

    // numGlyphs is 16 bits wide.
    if (order.size() > 0xFFFF)
        return {};
    const quint32 count = quint32(order.size());
    // Added up only after check(), which may have emptied ranges. The loca and glyf writers below
    // pad in the same way; all three must agree, or glyphs would be found at wrong offsets.
    qsizetype glyfSize = 0;
    for (const Glyph& g : order)
        glyfSize += padded(g.range.length);

    // The copied tables are pointed to, not duplicated; they belong to staticTables_, which
    // outlives this call.
    struct Table {
        quint32 tag;
        qsizetype size;
        const QByteArray* copy; // written as is, or built below when null
        quint32 checksum;
        qsizetype offset = 0;
    };
    std::vector<Table> tables;
    tables.reserve(6 + size_t(staticTables_.size()));
    tables.push_back({tagOf("head"), kHeadSize, nullptr, 0});
    tables.push_back({tagOf("hhea"), kHheaSize, nullptr, 0});
    // 32 bytes is the full length of a version 1.0 maxp; anything after that is not copied.
    tables.push_back({tagOf("maxp"), std::min<qsizetype>(maxp_.size(), 32), nullptr, 0});
    tables.push_back({tagOf("hmtx"), qsizetype(count) * 4, nullptr, 0});
    tables.push_back({tagOf("loca"), qsizetype(count + 1) * 4, nullptr, 0});
    tables.push_back({tagOf("glyf"), glyfSize, nullptr, 0});
    for (const StaticTable& t : staticTables_)
        tables.push_back({t.tag, t.data.size(), &t.data, t.checksum});
    // The table directory must be in ascending tag order, since readers may search it by halves.
    std::sort(tables.begin(), tables.end(), [](const Table& a, const Table& b) { return a.tag < b.tag; });

    const int tableCount = int(tables.size());
    // The file opens with a 12-byte header and 16 bytes per directory entry; with 9 tables the
    // first one starts at 12 + 144 = 156.
    qsizetype total = 12 + 16 * qsizetype(tableCount);
    for (Table& t : tables) {
        t.offset = total;
        total += padded(t.size);
    }
    // The zero fill also serves as the padding between tables and glyphs, which nothing writes
    // later.
    QByteArray out(total, '\0');
    char* o = out.data();

    // The header's search fields need the largest power of two not above the table count. Nine
    // tables give 8 and 3, so the fields hold 128, 3 and 16.
    int pow2 = 1;
    int log2 = 0;
    while (pow2 * 2 <= tableCount) {
        pow2 *= 2;
        ++log2;
    }
    put32(o, 0x00010000);
    put16(o + 4, tableCount);
    put16(o + 6, pow2 * 16);
    put16(o + 8, log2);
    put16(o + 10, tableCount * 16 - pow2 * 16);

    char* head = nullptr;
    for (size_t k = 0; k < tables.size(); ++k) {
        Table& t = tables[k];
        char* d = o + t.offset;
        if (t.copy) {
            std::memcpy(d, t.copy->constData(), size_t(t.size));
        } else {
            switch (t.tag) {
            case tagOf("head"):
                head = d;
                std::memcpy(d, head_.constData(), kHeadSize);
                put32(d + 8, 0); // checkSumAdjustment, set once the whole file is summed
                put16(d + 50, 1); // long loca
                break;
            case tagOf("hhea"):
                std::memcpy(d, hhea_.constData(), kHheaSize);
                // Each glyph gets a full metric in the new hmtx, so the metric count equals the
                // glyph count.
                put16(d + 34, count);
                break;
            case tagOf("maxp"):
                std::memcpy(d, maxp_.constData(), size_t(t.size));
                put16(d + 4, count);
                break;
            case tagOf("hmtx"):
                for (quint32 i = 0; i < count; ++i) {
                    const Glyph& g = order[i];
                    // The advance comes from the old id even for a blanked glyph, so the text
                    // around it keeps its spacing.
                    put16(d + i * 4, advance(g.old));
                    put16(d + i * 4 + 2, quint16(g.range.length ? leftSideBearing(g.old) : 0));
                }
                break;
            case tagOf("loca"): {
                quint32 at = 0;
                for (quint32 i = 0; i < count; ++i) {
                    put32(d + i * 4, at);
                    at += quint32(padded(order[i].range.length));
                }
                // The closing entry marks the end of the last glyph and equals glyfSize.
                put32(d + count * 4, at);
                break;
            }
            case tagOf("glyf"): {
                char* w = d;
                for (const Glyph& g : order) {
                    if (!g.range.length)
                        continue;
                    std::memcpy(w, glyf + g.range.offset, g.range.length);
                    if (g.composite) {
                        for (quint32 r = 0; r < g.refCount; ++r) {
                            const Ref& ref = refs[g.firstRef + r];
                            // Components still carry their old ids after the copy. Replacing just
                            // those two bytes leaves the glyph's length, and so the offsets in
                            // loca, as they were.
                            put16(w + ref.at, newIds.value(ref.old));
                        }
                    }
                    w += padded(g.range.length);
                }
                break;
            }
            }
            // Runs after the table is filled, and for head while its adjustment field is still
            // zero, as the format requires. The padding is zero, so including it gives the same
            // sum as the one keep() takes over the bare size.
            t.checksum = checksum(d, padded(t.size));
        }
        char* entry = o + 12 + 16 * k;
        put32(entry, t.tag);
        put32(entry + 4, t.checksum);
        put32(entry + 8, quint32(t.offset));
        put32(entry + 12, quint32(t.size));
    }
    // Has to be the last write, since it depends on every byte before it. The subtraction wraps,
    // and once the field is set the whole file sums to kChecksumMagic.
    put32(head + 8, kChecksumMagic - checksum(o, total));
    return out;
}

} // namespace tavrin::pdf
