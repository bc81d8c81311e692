/*
 * Checks that TrueTypeFont reads a font's tables, reports its metrics and cuts subsets that other
 * readers accept. The expected results come from outside the class: wellFormed() parses the bytes
 * with its own big-endian helpers, and QRawFont draws the original and the subset for comparison.
 * The damaged-font tests copy the tables into a map, spoil them and reload them through
 * fromTables, expecting null or a font whose subset still loads. Where the installed fonts are
 * missing, the checks that need them are skipped.
 */
#include "core/pdf/truetype_font.h"

#include <QFile>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QRawFont>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>

using tavrin::pdf::TrueTypeFont;

namespace {

const QString kFontDir = QStringLiteral("/usr/share/fonts/truetype/liberation/");
const QString kSans = kFontDir + QStringLiteral("LiberationSans-Regular.ttf");
// Glyphs of a receipt line; é and Å are composites whose parts (e, A) are not in the text.
const QString kText = QStringLiteral("Tavrin 12,50 € é Å%");

// Both bytes must lie inside the data. They are read as unsigned because a plain char may be
// signed, and 0xFF would then spread ones over the high byte; 0x01 0xF4 gives 500.
quint16 be16(const QByteArray& d, qsizetype at)
{
    const auto* p = reinterpret_cast<const uchar*>(d.constData() + at);
    return quint16((p[0] << 8) | p[1]);
}
quint32 be32(const QByteArray& d, qsizetype at) { return (quint32(be16(d, at)) << 16) | be16(d, at + 2); }

// Writing through d[] detaches a shared QByteArray, so changing a copied table leaves the
// fixture's original as it was. Both positions must already exist.
void setBe16(QByteArray& d, qsizetype at, quint16 v)
{
    d[at] = char(v >> 8);
    d[at + 1] = char(v);
}
void setBe32(QByteArray& d, qsizetype at, quint32 v)
{
    setBe16(d, at, quint16(v >> 16));
    setBe16(d, at + 2, quint16(v));
}

// Adds big-endian words and lets the total wrap at 32 bits, as the format's checksums do. Four
// bytes are read per step, so callers pass a size that is a multiple of 4.
quint32 sum(const QByteArray& d, qsizetype at, qsizetype size)
{
    quint32 s = 0;
    for (qsizetype i = 0; i < size; i += 4)
        s += be32(d, at + i);
    return s;
}

// What a strict reader checks of the file's frame: the directory's search fields, tags in
// order, tables aligned, in bounds and matching their checksums, and the whole-file checksum.
::testing::AssertionResult wellFormed(const QByteArray& font)
{
    if (font.size() < 12 || font.size() % 4)
        return ::testing::AssertionFailure() << "size " << font.size();
    const int n = be16(font, 4);
    // The search fields follow from the largest power of two that fits the table count. With 13
    // tables that is 8, so the fields must be 8 * 16 = 128, log2 = 3 and 13 * 16 - 128 = 80.
    int pow2 = 1;
    int log2 = 0;
    while (pow2 * 2 <= n) {
        pow2 *= 2;
        ++log2;
    }
    // The last condition keeps the whole directory inside the file, so the loop below can read its
    // 16-byte entries.
    if (be32(font, 0) != 0x00010000 || be16(font, 6) != pow2 * 16 || be16(font, 8) != log2
        || be16(font, 10) != n * 16 - pow2 * 16 || 12 + 16 * n > font.size())
        return ::testing::AssertionFailure() << "offset table of " << n << " tables";
    quint32 previous = 0;
    for (int i = 0; i < n; ++i) {
        const qsizetype e = 12 + 16 * i;
        const quint32 tag = be32(font, e);
        const QByteArray name = font.mid(e, 4);
        const qsizetype offset = be32(font, e + 8);
        const qsizetype length = be32(font, e + 12);
        // Refusing equal tags as well rules out a table listed twice.
        if (i > 0 && tag <= previous)
            return ::testing::AssertionFailure() << name.constData() << " out of order";
        previous = tag;
        // The length is rounded up to whole words, 54 to 56 for instance, and must fit with its
        // padding; this also keeps the sum below in bounds.
        if (offset % 4 || offset + ((length + 3) & ~3) > font.size())
            return ::testing::AssertionFailure() << name.constData() << " misplaced";
        quint32 expected = sum(font, offset, (length + 3) & ~3);
        // The word at offset 8 of head is filled in after the table checksums are taken, so it
        // counts as zero there and is subtracted here.
        if (name == "head")
            expected -= be32(font, offset + 8);
        if (be32(font, e + 4) != expected)
            return ::testing::AssertionFailure() << name.constData() << " checksum";
    }
    // The format fixes this total for the whole file, and the adjustment word in head is chosen to
    // reach it. One changed byte anywhere breaks it.
    if (sum(font, 0, font.size()) != 0xB1B0AFBA)
        return ::testing::AssertionFailure() << "file checksum";
    return ::testing::AssertionSuccess();
}

// .notdef first, then each glyph of the text once, in first-use order.
QList<quint32> glyphsOf(const QRawFont& font, const QString& text)
{
    // A glyph's place in this list is its number in the subset, so 0 has to come first. A
    // character the font lacks also maps to 0 and adds nothing.
    QList<quint32> glyphs{0};
    for (quint32 g : font.glyphIndexesForString(text)) {
        if (!glyphs.contains(g))
            glyphs.append(g);
    }
    return glyphs;
}

// A missing file gives an invalid font, which callers test with isValid() before they skip.
QRawFont rawFont(const QString& file, qreal pixelSize = 100,
                 QFont::HintingPreference hinting = QFont::PreferNoHinting)
{
    return QFile::exists(file) ? QRawFont(file, pixelSize, hinting) : QRawFont();
}

// Each glyph of the subset draws and advances as its original does.
void expectSameGlyphs(const QRawFont& original, const QRawFont& subset, const QList<quint32>& glyphs)
{
    // A failed assertion leaves only this helper, not the test that called it.
    ASSERT_TRUE(subset.isValid());
    for (int i = 0; i < glyphs.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "new glyph " << i << ", old " << glyphs[i]);
        // Outlines and advances are compared exactly, so both fonts must be opened at the same
        // pixel size and with the same hinting.
        EXPECT_EQ(subset.pathForGlyph(quint32(i)), original.pathForGlyph(glyphs[i]));
        EXPECT_EQ(subset.advancesForGlyphIndexes({quint32(i)}),
                  original.advancesForGlyphIndexes({glyphs[i]}));
    }
}

} // namespace

TEST(TrueTypeFontTest, SubsetDrawsEveryGlyphAsTheOriginal)
{
    const QRawFont original = rawFont(kSans);
    if (!original.isValid())
        GTEST_SKIP() << "Liberation Sans is not installed";
    const auto font = TrueTypeFont::forFont(original);
    ASSERT_TRUE(font);
    const QList<quint32> glyphs = glyphsOf(original, kText);
    const quint32 eAcute = original.glyphIndexesForString(QStringLiteral("é")).value(0);
    const quint32 aRing = original.glyphIndexesForString(QStringLiteral("Å")).value(0);
    // The checks on parts below prove something only if both accented letters really are
    // composites; glyphs[1] is the plain T that the text begins with.
    ASSERT_TRUE(font->isComposite(eAcute));
    ASSERT_TRUE(font->isComposite(aRing));
    ASSERT_FALSE(font->isComposite(glyphs[1]));

    const QByteArray bytes = font->subset(glyphs);
    EXPECT_TRUE(wellFormed(bytes));
    // Only the used glyphs (and the hinting programs) travel, not the 400 KB font.
    EXPECT_LT(bytes.size(), 16 * 1024);
    expectSameGlyphs(original, QRawFont(bytes, 100, QFont::PreferNoHinting), glyphs);
    // The composites' parts (e, A, the accent and the ring) came along after the list.
    const QRawFont subset(bytes, 100, QFont::PreferNoHinting);
    const auto part = [&](const QString& ch) { return original.glyphIndexesForString(ch).value(0); };
    // Two composites of two parts each add four glyphs, numbered from glyphs.size() on. They are
    // collected first because only their presence matters, not their order.
    QList<QPainterPath> parts;
    for (qsizetype i = glyphs.size(); i < glyphs.size() + 4; ++i)
        parts.append(subset.pathForGlyph(quint32(i)));
    EXPECT_TRUE(parts.contains(original.pathForGlyph(part(QStringLiteral("e")))));
    EXPECT_TRUE(parts.contains(original.pathForGlyph(part(QStringLiteral("A")))));

    // Hinted at a receipt's small size, the copied programs hint the subset the same way.
    const QRawFont hinted = rawFont(kSans, 11, QFont::PreferFullHinting);
    expectSameGlyphs(hinted, QRawFont(bytes, 11, QFont::PreferFullHinting), glyphs);
}

TEST(TrueTypeFontTest, DescriptorValuesAndCache)
{
    struct Case {
        const char* file;
        QByteArray postScriptName;
        int flags;
        bool slanted;
    };
    const Case cases[] = {
        {"LiberationSans-Regular.ttf", "LiberationSans", TrueTypeFont::kNonsymbolic, false},
        {"LiberationSans-Bold.ttf", "LiberationSans-Bold", TrueTypeFont::kNonsymbolic, false},
        {"LiberationMono-Italic.ttf", "LiberationMono-Italic",
         TrueTypeFont::kNonsymbolic | TrueTypeFont::kFixedPitch | TrueTypeFont::kItalic, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // At one pixel per font unit Qt's own metrics are in font units too.
        const QRawFont raw = rawFont(kFontDir + c.file, 2048);
        // One missing file drops only its own case; the others still run.
        if (!raw.isValid())
            continue;
        const auto font = TrueTypeFont::forFont(raw);
        ASSERT_TRUE(font);
        EXPECT_EQ(font->postScriptName(), c.postScriptName);
        EXPECT_EQ(font->flags(), c.flags);
        // By convention the angle is negative for letters that lean to the right.
        EXPECT_EQ(font->italicAngle() < 0, c.slanted);
        EXPECT_EQ(font->unitsPerEm(), 2048);
        EXPECT_EQ(font->ascent(), qRound(raw.ascent()));
        // Qt gives the descent as a positive distance, while the font stores it as a negative
        // height below the baseline.
        EXPECT_EQ(font->descent(), -qRound(raw.descent()));
        EXPECT_EQ(font->capHeight(), qRound(raw.capHeight()));
        const TrueTypeFont::Box box = font->bbox();
        EXPECT_LT(box.xMin, 0);
        EXPECT_LT(box.yMin, font->descent() + 1);
        EXPECT_GT(box.yMax, font->capHeight());
        const quint32 m = raw.glyphIndexesForString(QStringLiteral("m")).value(0);
        EXPECT_EQ(font->advance(m), qRound(raw.advancesForGlyphIndexes({m}).value(0).x()));
        // A glyph the font does not have has no width.
        EXPECT_EQ(font->advance(quint32(font->glyphCount())), 0);

        // Another size of the same font is the same font.
        EXPECT_EQ(TrueTypeFont::forFont(rawFont(kFontDir + c.file, 9)), font);
    }
}

TEST(TrueTypeFontTest, FontsWithoutOutlinesWeCanSubsetAreNotEmbedded)
{
    EXPECT_FALSE(TrueTypeFont::forFont(QRawFont()));
    // Neither glyf nor CFF (bitmap or CFF2 outlines): nothing to embed.
    const QRawFont sans = rawFont(kSans);
    if (!sans.isValid())
        GTEST_SKIP() << "Liberation Sans is not installed";
    // All other tables are the real ones, so the refusal can only come from the missing outlines.
    // Tags are read as exactly four bytes.
    EXPECT_FALSE(TrueTypeFont::fromTables([&sans](const char* tag) {
        const QByteArray t(tag, 4);
        return t == "glyf" || t == "loca" ? QByteArray() : sans.fontTable(tag);
    }));
}

namespace {

using Tables = std::map<QByteArray, QByteArray>;

// Holds the sound tables of one real font. A test copies the map, damages the copy and loads that,
// so no case inherits damage from another.
class TrueTypeDamagedFontTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        original = rawFont(kSans);
        if (!original.isValid())
            GTEST_SKIP() << "Liberation Sans is not installed";
        // The blank in "cvt " belongs to the tag: load() looks tables up by four bytes and would
        // not find a shorter key.
        for (const char* tag : {"head", "hhea", "maxp", "hmtx", "loca", "glyf", "OS/2", "post",
                                "cvt ", "fpgm", "prep", "name", "cmap"})
            tables[tag] = original.fontTable(tag);
        glyphs = glyphsOf(original, kText);
        eAcute = original.glyphIndexesForString(QStringLiteral("é")).value(0);
        aRing = original.glyphIndexesForString(QStringLiteral("Å")).value(0);
        // Taken from maxp itself, so that a case can point at a glyph number just past the end.
        glyphCount = be16(tables["maxp"], 4);
    }

    // A tag missing from the map is answered with an empty array, as QRawFont::fontTable does for
    // a table the font lacks, so erasing an entry imitates a font without it.
    static std::shared_ptr<const TrueTypeFont> load(const Tables& t)
    {
        return TrueTypeFont::fromTables([&t](const char* tag) {
            const auto it = t.find(QByteArray(tag, 4));
            return it == t.end() ? QByteArray() : it->second;
        });
    }

    // Where a glyph's loca entry and data stand.
    bool longLoca() const { return be16(tables.at("head"), 50) == 1; }
    // The short form of loca stores half the offset, so an entry of 50 means byte 100. The
    // undamaged tables are read here, whatever has been done to a copy.
    qsizetype glyphOffset(quint32 glyph) const
    {
        const QByteArray& loca = tables.at("loca");
        return longLoca() ? be32(loca, glyph * 4) : be16(loca, glyph * 2) * 2;
    }
    // A glyph ends where the next entry begins, so setting entry glyph + 1 moves the end of this
    // glyph. In the short form an odd offset loses its last bit, and the half must fit 16 bits.
    void setGlyphOffset(Tables& t, quint32 glyph, quint32 offset) const
    {
        if (longLoca())
            setBe32(t["loca"], glyph * 4, offset);
        else
            setBe16(t["loca"], glyph * 2, quint16(offset / 2));
    }
    // Points a composite's first component at another glyph.
    void setFirstComponent(Tables& t, quint32 composite, quint32 component) const
    {
        // A composite starts with a 10-byte header and 2 bytes of flags; the component's glyph
        // number follows at byte 12.
        setBe16(t["glyf"], glyphOffset(composite) + 12, quint16(component));
    }

    // A subset from a damaged font that loads must still be a sound font file.
    void expectSubsetLoads(const TrueTypeFont& font, std::optional<quint32> emptied)
    {
        QList<quint32> asked = glyphs;
        asked.append(70000); // not in the font
        const QByteArray bytes = font.subset(asked);
        ASSERT_TRUE(wellFormed(bytes));
        const QRawFont subset(bytes, 20);
        ASSERT_TRUE(subset.isValid());
        // The four extra numbers reach the parts of é and Å, which are added after the glyphs
        // asked for.
        for (int i = 0; i < asked.size() + 4; ++i)
            subset.pathForGlyph(quint32(i)); // damaged outlines may draw nothing, never crash
        // An unknown glyph still takes up its place in the list, as an empty outline, so the
        // numbers of the others do not shift.
        EXPECT_TRUE(subset.pathForGlyph(quint32(asked.size() - 1)).isEmpty());
        if (emptied) {
            // The list asked for begins with glyphs, so a position there is also the number in the
            // subset.
            EXPECT_TRUE(subset.pathForGlyph(quint32(glyphs.indexOf(*emptied))).isEmpty());
        }
    }

    QRawFont original;
    Tables tables;
    QList<quint32> glyphs;
    quint32 eAcute = 0;
    quint32 aRing = 0;
    quint32 glyphCount = 0;
};

} // namespace

TEST_F(TrueTypeDamagedFontTest, NullOrASubsetThatLoads)
{
    // Null means the font must be refused; Loads means it must open and give a subset that passes
    // expectSubsetLoads().
    enum Expect { Null, Loads };
    struct Case {
        const char* name;
        std::function<void(Tables&)> damage;
        Expect expect;
        // Set where the damage has to leave é without an outline. Where it stays false, the
        // outline of é is not checked.
        bool emptiesEAcute = false;
    };
    const quint32 e = eAcute;
    // Fields are damaged at their fixed byte offsets, such as numGlyphs at 4 in maxp or the
    // embedding rights at 8 in OS/2. Damage to what the whole font rests on must give null, while
    // damage inside one glyph may cost only that glyph.
    const std::vector<Case> cases = {
        {"undamaged", [](Tables&) {}, Loads},
        {"no glyf", [](Tables& t) { t.erase("glyf"); }, Null},
        {"head cut short", [](Tables& t) { t["head"].truncate(40); }, Null},
        {"head magic wrong", [](Tables& t) { setBe32(t["head"], 12, 0); }, Null},
        {"index to loca format 7", [](Tables& t) { setBe16(t["head"], 50, 7); }, Null},
        {"units per em 0", [](Tables& t) { setBe16(t["head"], 18, 0); }, Null},
        {"numGlyphs past loca", [](Tables& t) { setBe16(t["maxp"], 4, 0xFFFF); }, Null},
        {"numGlyphs 0", [](Tables& t) { setBe16(t["maxp"], 4, 0); }, Null},
        {"loca cut in half", [](Tables& t) { t["loca"].truncate(t["loca"].size() / 2); }, Null},
        {"numberOfHMetrics 0", [](Tables& t) { setBe16(t["hhea"], 34, 0); }, Null},
        {"numberOfHMetrics past hmtx", [](Tables& t) { setBe16(t["hhea"], 34, 0xFFFF); }, Null},
        {"hmtx cut short", [](Tables& t) { t["hmtx"].truncate(6); }, Null},
        {"restricted licence", [](Tables& t) { setBe16(t["OS/2"], 8, 0x0002); }, Null},
        {"bitmap embedding only", [](Tables& t) { setBe16(t["OS/2"], 8, 0x0200); }, Null},
        {"no subsetting", [](Tables& t) { setBe16(t["OS/2"], 8, 0x0100); }, Null},
        {"editable embedding", [](Tables& t) { setBe16(t["OS/2"], 8, 0x0008); }, Loads},
        {"restricted but printable (old fonts)", [](Tables& t) { setBe16(t["OS/2"], 8, 0x0006); }, Loads},
        {"variable font", [](Tables& t) { t["fvar"] = QByteArray(16, '\0'); }, Null},
        {"OS/2, post, name, cmap cut to 3 bytes",
         [](Tables& t) {
             // Three bytes are too few for any of these tables' headers. Drawing glyphs does not
             // need them, so the font still has to load.
             for (const char* tag : {"OS/2", "post", "name", "cmap"})
                 t[tag].truncate(3);
         },
         Loads},
        {"name records past the table", [](Tables& t) { setBe16(t["name"], 2, 0xFFFF); }, Loads},
        {"é starts past glyf's end",
         [this, e](Tables& t) { setGlyphOffset(t, e, quint32(t["glyf"].size() + 64)); }, Loads, true},
        {"é ends past glyf's end",
         [this, e](Tables& t) { setGlyphOffset(t, e + 1, quint32(t["glyf"].size() + 64)); }, Loads},
        {"é ends before it starts",
         [this, e](Tables& t) { setGlyphOffset(t, e + 1, quint32(glyphOffset(e) - 8)); }, Loads, true},
        {"é made of itself", [this, e](Tables& t) { setFirstComponent(t, e, e); }, Loads, true},
        {"é and Å made of each other",
         [this, e](Tables& t) {
             // Neither glyph names itself, so a check for direct self-reference would miss this
             // loop; following the parts must still come to an end.
             setFirstComponent(t, e, aRing);
             setFirstComponent(t, aRing, e);
         },
         Loads, true},
        {"é's component past the font",
         [this, e](Tables& t) { setFirstComponent(t, e, glyphCount + 5); }, Loads, true},
        {"é's component record cut off",
         [this, e](Tables& t) { setGlyphOffset(t, e + 1, quint32(glyphOffset(e) + 14)); }, Loads, true},
        {"glyf all 0xFF", [](Tables& t) { t["glyf"].fill('\xFF'); }, Loads, true},
        {"glyf random",
         [](Tables& t) {
             // The fixed seed gives the same bytes on each run, so a failure can be repeated.
             QRandomGenerator random(14);
             for (char& c : t["glyf"])
                 c = char(random.generate());
         },
         Loads},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tables damaged = tables;
        c.damage(damaged);
        const auto font = load(damaged);
        // A refused font has nothing to subset, so these cases end here.
        if (c.expect == Null) {
            EXPECT_FALSE(font);
            continue;
        }
        ASSERT_TRUE(font);
        expectSubsetLoads(*font, c.emptiesEAcute ? std::optional<quint32>(eAcute) : std::nullopt);
    }
}

TEST_F(TrueTypeDamagedFontTest, AnyTableCutAnywhereNeverCrashes)
{
    for (const auto& [tag, data] : tables) {
        // The lengths cover an empty table, cuts inside the first fields, a cut in the middle and
        // the loss of just the last byte.
        for (const qsizetype size : {qsizetype(0), qsizetype(3), qsizetype(11), data.size() / 2, data.size() - 1}) {
            SCOPED_TRACE(testing::Message() << tag.constData() << " cut to " << size);
            Tables damaged = tables;
            damaged[tag].truncate(size);
            // Null is accepted here as well, since a cut may or may not hit something vital; a
            // font that does load has to yield a well-formed subset.
            if (const auto font = load(damaged))
                expectSubsetLoads(*font, std::nullopt);
        }
    }
}
