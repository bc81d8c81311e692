#include "core/pdf/pdf_fonts.h"

#include "core/pdf/pdf_content.h"
#include "core/pdf/pdf_file_writer.h"
#include "core/pdf/pdf_to_unicode.h"
#include "core/pdf/truetype_font.h"

#include <algorithm>
#include <cmath>

namespace tavrin::pdf {

namespace {

constexpr qsizetype kPackFontsFrom = 64 * 1024;

// Glyph codes are written as two raw bytes in literal strings, half the bytes of hex. TrueType
// subsets never give out a code holding a byte that a literal string would need escaped, so
// none needs escaping.
bool isPlainCode(quint32 code)
{
    return isPlainStringByte(char(code >> 8)) && isPlainStringByte(char(code & 0xFF));
}

// Six capital letters naming a subset, as PDF readers expect before a subset font's name.
QByteArray subsetTag(const QList<quint32>& glyphs)
{
    size_t h = qHashRange(glyphs.begin(), glyphs.end());
    QByteArray tag(6, 'A');
    for (char& c : tag) {
        c = char('A' + h % 26);
        h /= 26;
    }
    return tag + '+';
}

int writeFont(PdfFileWriter& pdf, const PdfFonts::Use& font)
{
    const TrueTypeFont& file = *font.file;
    const double em = 1000.0 / file.unitsPerEm();
    const QByteArray name = subsetTag(font.glyphs) + file.postScriptName();

    const QByteArray program = file.subset(font.glyphs);
    // An empty program (more glyphs than a font holds) is left out: readers then substitute.
    const int fontFile = program.isEmpty() ? 0 : pdf.reserve();
    QByteArray dict;
    if (file.isCff()) {
        dict = "/Subtype/OpenType";
    } else {
        dict = "/Length1 ";
        appendInt(dict, program.size());
    }
    // Glyph outlines pack by about a third, which for a receipt's few kilobytes costs more
    // time than the bytes are worth; a large subset (many scripts) is packed.
    if (fontFile)
        pdf.writeStream(fontFile, program, dict, program.size() > kPackFontsFrom ? 1 : 0);

    const int descriptor = pdf.reserve();
    pdf.beginObject(descriptor);
    QByteArray& o = pdf.out();
    o.append("<</Type/FontDescriptor/FontName/" + name + "/Flags ");
    appendInt(o, file.flags());
    o.append("/FontBBox[");
    const TrueTypeFont::Box box = file.bbox();
    for (int v : {box.xMin, box.yMin, box.xMax, box.yMax}) {
        appendNumber(o, std::round(v * em));
        o.append(' ');
    }
    o.append("]/ItalicAngle ");
    appendNumber(o, file.italicAngle());
    o.append("/Ascent ");
    appendNumber(o, std::round(file.ascent() * em));
    o.append("/Descent ");
    appendNumber(o, std::round(file.descent() * em));
    o.append("/CapHeight ");
    appendNumber(o, std::round(file.capHeight() * em));
    o.append("/StemV 80");
    if (fontFile) {
        o.append(file.isCff() ? "/FontFile3 " : "/FontFile2 ");
        appendInt(o, fontFile);
        o.append(" 0 R");
    }
    o.append(">>");
    pdf.endObject();

    const int cidFont = pdf.reserve();
    pdf.beginObject(cidFont);
    o.append(QByteArray("<</Type/Font/Subtype/") + (file.isCff() ? "CIDFontType0" : "CIDFontType2") + "/BaseFont/"
             + name + "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>/FontDescriptor ");
    appendInt(o, descriptor);
    if (file.isCff()) {
        // Codes are glyph ids: the widths of the glyphs used, each at its id.
        o.append(" 0 R/W[");
        for (size_t glyph = 0; glyph < font.newId.size(); ++glyph) {
            if (font.newId[glyph] < 0)
                continue;
            appendInt(o, qint64(glyph));
            o.append('[');
            appendNumber(o, font.widths[glyph]);
            o.append(']');
        }
        o.append("]>>");
    } else {
        o.append(" 0 R/CIDToGIDMap/Identity/W[0[");
        for (double width : font.widths) {
            appendNumber(o, width);
            o.append(' ');
        }
        o.append("]]>>");
    }
    pdf.endObject();

    const int toUnicode = pdf.reserve();
    pdf.writeStream(toUnicode, toUnicodeCMap(font.glyphs, *glyphCodes(font.raw), file.isCff()), {}, 0);

    const int type0 = pdf.reserve();
    pdf.beginObject(type0);
    o.append("<</Type/Font/Subtype/Type0/BaseFont/" + name + "/Encoding/Identity-H/DescendantFonts[");
    appendInt(o, cidFont);
    o.append(" 0 R]/ToUnicode ");
    appendInt(o, toUnicode);
    o.append(" 0 R>>");
    pdf.endObject();
    return type0;
}

} // namespace

PdfFonts::Use* PdfFonts::fontFor(const QRawFont& raw)
{
    for (const auto& [known, use] : std::as_const(m_lookup))
        if (known == raw)
            return use;
    std::shared_ptr<const TrueTypeFont> file = TrueTypeFont::forFont(raw);
    Use* use = nullptr;
    if (file) {
        for (const auto& f : m_fonts)
            if (f->file == file)
                use = f.get();
    }
    if (!use) {
        auto made = std::make_unique<Use>();
        made->raw = raw;
        made->file = file;
        if (file) {
            made->name = "F" + QByteArray::number(m_fonts.size() + 1);
            made->newId.assign(size_t(file->glyphCount()), -1);
            made->newId[0] = 0;
            made->widths.push_back(file->advance(0) * 1000.0 / file->unitsPerEm());
        }
        use = made.get();
        m_fonts.push_back(std::move(made));
    }
    m_lookup.append({raw, use});
    return use;
}

quint32 PdfFonts::glyphId(Use& font, quint32 glyph)
{
    if (glyph >= font.newId.size())
        return 0;
    int& id = font.newId[glyph];
    if (id < 0) {
        // Codes are two bytes: a document past that many glyphs of one font shows the rest
        // as .notdef rather than wrong glyphs.
        if (font.glyphs.size() >= 0xFFFF)
            return 0;
        if (font.file->isCff()) {
            // CFF codes are the glyph ids themselves (the content escapes them).
            id = int(glyph);
            font.glyphs.append(glyph);
            if (font.widths.size() <= glyph)
                font.widths.resize(glyph + 1, 0);
            font.widths[glyph] = font.file->advance(glyph) * 1000.0 / font.file->unitsPerEm();
            return glyph;
        }
        // Codes that would need escaping hold .notdef.
        while (!isPlainCode(quint32(font.glyphs.size()))) {
            font.glyphs.append(0);
            font.widths.push_back(font.widths.front());
        }
        id = int(font.glyphs.size());
        font.glyphs.append(glyph);
        font.widths.push_back(font.file->advance(glyph) * 1000.0 / font.file->unitsPerEm());
    }
    return quint32(id);
}

bool PdfFonts::embedsOpenType() const
{
    return std::any_of(m_fonts.begin(), m_fonts.end(), [](const auto& f) { return f->file && f->file->isCff(); });
}

QByteArray PdfFonts::write(PdfFileWriter& file) const
{
    QByteArray fonts;
    for (auto& font : m_fonts) {
        if (!font->file || font->name.isEmpty())
            continue;
        const int id = writeFont(file, *font);
        fonts.append('/' + font->name + ' ');
        appendInt(fonts, id);
        fonts.append(" 0 R");
    }
    return fonts;
}

void PdfFonts::clear()
{
    m_fonts.clear();
    m_lookup.clear();
}

} // namespace tavrin::pdf
