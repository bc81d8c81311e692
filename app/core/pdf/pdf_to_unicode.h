#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <vector>

class QRawFont;

namespace tavrin::pdf {

// What each glyph of a font stands for, so text drawn as glyphs can be copied and searched.

// Code point of each glyph of `raw` (the lowest one mapping to it; 0 when none), read from its
// cmap once per font for the life of the program; safe from any thread.
std::shared_ptr<const std::vector<char32_t>> glyphCodes(const QRawFont& raw);

// The text a glyph's code point stands for; ligatures read as their letters.
QString glyphText(char32_t code);

// A /ToUnicode CMap for a subset whose code i is glyphs[i] of the font, or, when
// `codesAreGlyphs`, whose codes are the glyphs' own ids.
QByteArray toUnicodeCMap(const QList<quint32>& glyphs, const std::vector<char32_t>& codes,
                         bool codesAreGlyphs = false);

} // namespace tavrin::pdf
