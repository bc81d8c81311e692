/*
 * Turns whole font files into smaller or static ones through HarfBuzz, and builds one font file by
 * hand from loose tables. The two subsetting calls open the bytes as a face, start from one shared
 * set of options, add the glyphs or axes they need and let run() produce the new file. A failure
 * at any of these steps comes out as an empty array. Nothing is kept between calls, and the
 * HarfBuzz objects are released by their smart pointers on every return path.
 */
#include "core/pdf/font_subsetter.h"

#include <hb-ot.h>
#include <hb-subset.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace tavrin::pdf::font_subsetter {

namespace {

// Layout tables: the PDF carries positioned glyphs, so shaping data is dead weight.
constexpr const char* kDropped[] = {"GSUB", "GPOS", "GDEF", "BASE", "JSTF", "MATH", "kern", "morx", "DSIG"};

struct BlobFree {
    void operator()(hb_blob_t* b) const { hb_blob_destroy(b); }
};
struct FaceFree {
    void operator()(hb_face_t* f) const { hb_face_destroy(f); }
};
struct InputFree {
    void operator()(hb_subset_input_t* i) const { hb_subset_input_destroy(i); }
};
using Blob = std::unique_ptr<hb_blob_t, BlobFree>;
using Face = std::unique_ptr<hb_face_t, FaceFree>;
using Input = std::unique_ptr<hb_subset_input_t, InputFree>;

// A face over `font`'s bytes, which must outlive it.
Face faceOf(const QByteArray& font)
{
    // An OpenType file starts with a 12-byte header, so anything shorter cannot be a font.
    if (font.size() < 12)
        return {};
    // The blob points at the caller's bytes without copying them. The face takes its own reference
    // to the blob, so this one may go at the end of the function.
    Blob blob(hb_blob_create(font.constData(), unsigned(font.size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr));
    Face face(hb_face_create(blob.get(), 0));
    // HarfBuzz gives an empty face instead of null for bytes it cannot read, and the glyph count
    // is what tells them apart.
    if (hb_face_get_glyph_count(face.get()) == 0)
        return {};
    return face;
}

// Copies the bytes out, because the blob's memory may go when its owner releases it.
QByteArray bytesOf(hb_blob_t* blob)
{
    unsigned length = 0;
    const char* data = hb_blob_get_data(blob, &length);
    return data && length ? QByteArray(data, qsizetype(length)) : QByteArray();
}

// The options both subsetting calls start from. Glyph ids are retained so that codes already
// written against the original font still select the same glyphs.
Input inputKeepingIds()
{
    Input input(hb_subset_input_create_or_fail());
    if (!input)
        return {};
    hb_subset_input_set_flags(input.get(), HB_SUBSET_FLAGS_RETAIN_GIDS | HB_SUBSET_FLAGS_NOTDEF_OUTLINE);
    // This set belongs to the input and must not be destroyed here.
    hb_set_t* dropped = hb_subset_input_set(input.get(), HB_SUBSET_SETS_DROP_TABLE_TAG);
    for (const char* tag : kDropped)
        hb_set_add(dropped, hb_tag_from_string(tag, 4));
    return input;
}

QByteArray run(hb_face_t* face, hb_subset_input_t* input)
{
    Face out(hb_subset_or_fail(face, input));
    if (!out)
        return {};
    Blob blob(hb_face_reference_blob(out.get()));
    return bytesOf(blob.get());
}

// Appends the low `bytes` bytes of `value`, highest first, as OpenType wants: 0x0102 in 2 bytes
// gives 01 02.
void putBig(QByteArray& out, quint32 value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

} // namespace

QByteArray assemble(const QList<std::pair<quint32, QByteArray>>& tables)
{
    std::vector<std::pair<quint32, QByteArray>> sorted(tables.begin(), tables.end());
    std::erase_if(sorted, [](const auto& t) { return t.second.isEmpty(); });
    // Readers may look tables up by binary search, so the directory has to be in ascending tag
    // order.
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    const bool cff = std::any_of(sorted.begin(), sorted.end(), [](const auto& t) { return t.first == 0x43464620; });
    const quint32 count = quint32(sorted.size());
    // The largest power of two not above the count feeds the header's search fields. Ten tables
    // give power 8 and log2 3, so the fields are 128, 3 and 32.
    quint32 power = 1, log2 = 0;
    while (power * 2 <= count) {
        power *= 2;
        ++log2;
    }
    QByteArray out;
    putBig(out, cff ? 0x4F54544F : 0x00010000, 4); // 'OTTO' for CFF outlines
    putBig(out, count, 2);
    putBig(out, power * 16, 2);
    putBig(out, log2, 2);
    putBig(out, count * 16 - power * 16, 2);
    // Table data starts after the header and a 16-byte entry for each table: 172 for ten tables.
    quint32 offset = 12 + count * 16;
    for (const auto& [tag, data] : sorted) {
        putBig(out, tag, 4);
        putBig(out, 0, 4); // readers do not check table checksums
        putBig(out, offset, 4);
        putBig(out, quint32(data.size()), 4);
        // The entry records the true length while the offset moves on by the padded one, so a
        // 5-byte table takes 8. The padding loop below must round the same way or later offsets
        // point wrong.
        offset += quint32((data.size() + 3) & ~qsizetype(3));
    }
    for (const auto& t : sorted) {
        out.append(t.second);
        out.append(QByteArray((4 - t.second.size() % 4) % 4, '\0'));
    }
    return out;
}

QByteArray keepGlyphs(const QByteArray& font, const QList<quint32>& glyphs)
{
    const Face face = faceOf(font);
    Input input = inputKeepingIds();
    if (!face || !input)
        return {};
    hb_set_t* set = hb_subset_input_glyph_set(input.get());
    for (quint32 g : glyphs)
        hb_set_add(set, g);
    return run(face.get(), input.get());
}

QByteArray defaultInstance(const QByteArray& font)
{
    const Face face = faceOf(font);
    Input input = inputKeepingIds();
    if (!face || !input)
        return {};
    unsigned axes = hb_ot_var_get_axis_count(face.get());
    if (axes == 0)
        return {};
    // Sized from the count first, since HarfBuzz fills at most `axes` entries and writes back how
    // many it gave.
    std::vector<hb_ot_var_axis_info_t> info(axes);
    hb_ot_var_get_axis_infos(face.get(), 0, &axes, info.data());
    for (unsigned i = 0; i < axes; ++i)
        if (!hb_subset_input_pin_axis_to_default(input.get(), face.get(), info[i].tag))
            return {};
    // faceOf() refuses a face without glyphs, so the subtraction cannot wrap.
    hb_set_add_range(hb_subset_input_glyph_set(input.get()), 0, hb_face_get_glyph_count(face.get()) - 1);
    const QByteArray out = run(face.get(), input.get());
    // A HarfBuzz that cannot instance these outlines leaves the font variable.
    return table(out, HB_TAG('f', 'v', 'a', 'r')).isEmpty() && !table(out, HB_TAG('g', 'l', 'y', 'f')).isEmpty()
        ? out
        : QByteArray();
}

// HarfBuzz answers an absent table with an empty blob, which bytesOf() turns into an empty array.
QByteArray table(const QByteArray& font, quint32 tag)
{
    const Face face = faceOf(font);
    if (!face)
        return {};
    Blob blob(hb_face_reference_table(face.get(), tag));
    return bytesOf(blob.get());
}

} // namespace tavrin::pdf::font_subsetter
