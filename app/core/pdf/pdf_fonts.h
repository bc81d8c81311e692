#pragma once

#include <QByteArray>
#include <QList>
#include <QRawFont>

#include <memory>
#include <vector>

namespace tavrin::pdf {

class PdfFileWriter;
class TrueTypeFont;

// The fonts of one document: each font file drawn from becomes one subset, its glyphs given
// new two-byte codes in the order they are first drawn.
class PdfFonts {
public:
    struct Use {
        QRawFont raw;                               // outlines: the font at its size
        std::shared_ptr<const TrueTypeFont> file;   // null: drawn as outlines
        QByteArray name;                            // resource name
        std::vector<int> newId;                     // by glyph of the file, -1 when unused
        QList<quint32> glyphs{0};                   // glyphs of the file by new id (CFF: in
                                                    // first-use order; codes are glyph ids)
        std::vector<double> widths;                 // by code, in thousandths of the size
                                                    // (exact: rounding would need corrections)
    };

    // The font of `raw`; one per font file, whatever the size.
    Use* fontFor(const QRawFont& raw);
    // The code of `glyph` in the font's subset, given out on first use; 0 (.notdef) for a glyph
    // the file lacks or past the most two bytes can number. No code holds a byte that a literal
    // string would need escaped.
    static quint32 glyphId(Use& font, quint32 glyph);
    // Whether a font is embedded as OpenType (the file must then say PDF 1.6).
    bool embedsOpenType() const;
    // Writes every embedded font into `file`; the /Font dictionary's entries, empty when none.
    QByteArray write(PdfFileWriter& file) const;
    void clear();

private:
    std::vector<std::unique_ptr<Use>> m_fonts;
    QList<std::pair<QRawFont, Use*>> m_lookup;
};

} // namespace tavrin::pdf
