#pragma once

#include <QByteArray>
#include <QList>

#include <utility>

namespace tavrin::pdf::font_subsetter {

// OpenType work done by HarfBuzz's subsetter, for the fonts our own TrueType subsetter cannot
// take: CFF outlines and variable fonts. Every function takes and gives whole font files and
// gives an empty array when the font cannot be read or subset; safe from any thread.

// A font file holding `tables` (tag, bytes), for a font known only table by table.
QByteArray assemble(const QList<std::pair<quint32, QByteArray>>& tables);

// `glyphs` at their own glyph ids (every other glyph left empty, .notdef kept), without the
// layout tables a PDF reader never uses.
QByteArray keepGlyphs(const QByteArray& font, const QList<quint32>& glyphs);

// Every glyph of a variable font with each axis pinned to its default: a static font. Empty
// too when the font has no axes or this HarfBuzz cannot instance its outlines.
QByteArray defaultInstance(const QByteArray& font);

// One table of a font file; empty when absent.
QByteArray table(const QByteArray& font, quint32 tag);

} // namespace tavrin::pdf::font_subsetter
