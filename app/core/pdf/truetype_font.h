#pragma once

#include <QByteArray>
#include <QList>

#include <functional>
#include <memory>

class QRawFont;

namespace tavrin::pdf {

// A TrueType font read once for embedding in PDFs: the metrics a font descriptor needs and
// subset font programs (/FontFile2 of a CIDFontType2 with /CIDToGIDMap /Identity, so the new
// glyph ids are the CIDs). Every read is bounds-checked: a broken font file gives null or
// empty glyphs, never a crash. Immutable once built, so one instance serves every thread.
class TrueTypeFont {
public:
    // Gives the raw bytes of one table by its four-letter tag (e.g. "glyf"); empty when absent.
    using TableReader = std::function<QByteArray(const char* tag)>;

    struct Box {
        int xMin = 0;
        int yMin = 0;
        int xMax = 0;
        int yMax = 0;
    };

    // PDF font descriptor flags.
    static constexpr int kFixedPitch = 1;
    static constexpr int kSymbolic = 4;
    static constexpr int kNonsymbolic = 32;
    static constexpr int kItalic = 64;

    // The tables of the font behind `raw`, or null when the font cannot be embedded: outlines
    // neither in 'glyf' nor in 'CFF ' (CFF2, bitmap), damaged tables, a variable font that
    // cannot be pinned to its default instance or that Qt draws at another instance, or
    // embedding forbidden by OS/2 fsType (restricted, no subsetting, bitmap only). A variable
    // TrueType font is read as its default instance. Cached process-wide by family, style
    // name, weight and style, the null answers too, so a later document pays nothing.
    static std::shared_ptr<const TrueTypeFont> forFont(const QRawFont& raw);

    // The same from tables given one by one (forFont reads them with QRawFont::fontTable).
    // `fallbackName` serves as the PostScript name when the name table has none.
    static std::shared_ptr<const TrueTypeFont> fromTables(const TableReader& table,
                                                          const QByteArray& fallbackName = {});

    int unitsPerEm() const { return unitsPerEm_; }
    int glyphCount() const { return glyphCount_; }
    // Advance width in font units; glyphs past numberOfHMetrics take the last, glyphs past
    // the font's end 0.
    int advance(quint32 glyph) const;
    // Whether the glyph is a composite of other glyphs.
    bool isComposite(quint32 glyph) const;

    // Font descriptor values, in font units.
    int ascent() const { return ascent_; }
    int descent() const { return descent_; } // negative
    int capHeight() const { return capHeight_; }
    Box bbox() const { return bbox_; }
    double italicAngle() const { return italicAngle_; }
    int flags() const { return flags_; }
    // Name id 6 with anything outside [A-Za-z0-9-_] dropped; else the fallback name squeezed
    // the same way.
    QByteArray postScriptName() const { return postScriptName_; }

    // CFF outlines (an OpenType font with a 'CFF ' table): subset() keeps every glyph at its
    // own id, so a document's codes for this font are its glyph ids, and gives an OpenType
    // font program (/FontFile3 /Subtype /OpenType under a CIDFontType0).
    bool isCff() const { return !cffFont_.isEmpty(); }

    // TrueType outlines: a font program holding glyphs[i] as new glyph i. glyphs[0] should be 0 (.notdef) and each
    // glyph given once. Components of composite glyphs that are not in the list follow the
    // list's glyphs with new ids, and the composites point at those ids. A glyph the font does
    // not have, a damaged one, or a composite that reaches itself is written empty. Empty when
    // the glyphs with their components would be more than a font holds (65,535).
    // CFF outlines: the listed glyphs at their own ids; empty when the subsetter fails.
    QByteArray subset(const QList<quint32>& glyphs) const;

private:
    TrueTypeFont() = default;
    // The byte range of a glyph in glyf; empty when absent or out of bounds.
    struct Range {
        quint32 offset = 0;
        quint32 length = 0;
    };
    Range glyphRange(quint32 glyph) const;
    int leftSideBearing(quint32 glyph) const;

    QByteArray head_, hhea_, maxp_, hmtx_, loca_, glyf_;
    // Copied unchanged into every subset, with their checksums worked out once.
    struct StaticTable {
        quint32 tag = 0;
        QByteArray data;
        quint32 checksum = 0;
    };
    QList<StaticTable> staticTables_;
    QByteArray cffFont_; // CFF outlines: the font's tables as one file, for the subsetter

    bool longLoca_ = false;
    int glyphCount_ = 0;
    int metricsCount_ = 0;
    int unitsPerEm_ = 1000;
    int ascent_ = 0;
    int descent_ = 0;
    int capHeight_ = 0;
    Box bbox_;
    double italicAngle_ = 0;
    int flags_ = kNonsymbolic;
    QByteArray postScriptName_;
};

} // namespace tavrin::pdf
