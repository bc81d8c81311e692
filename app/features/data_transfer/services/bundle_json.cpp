/*
 * Appends strings and numbers as JSON text to a caller's buffer, leaving what it already holds. A
 * string is walked once, and stretches that need no change are copied in one append. Numbers go
 * through std::to_chars, which ignores the locale, so the decimal separator is a point.
 */
#include "bundle_json.h"

#include <charconv>
#include <cmath>

namespace tavrin::bundle {

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";
constexpr char kHex[] = "0123456789abcdef";

// Length of the valid UTF-8 sequence starting at s[i], or 0 when it is not one.
std::size_t validSequence(const unsigned char* s, std::size_t i, std::size_t n)
{
    const unsigned char c = s[i];
    // The bound is tested before the byte is read, so a sequence cut off at the end of the text
    // counts as invalid.
    auto cont = [&](std::size_t k) { return i + k < n && (s[i + k] & 0xC0) == 0x80; };
    // 0xC0 and 0xC1 are left out because they could only start overlong forms.
    if (c >= 0xC2 && c <= 0xDF)
        return cont(1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (!cont(1) || !cont(2))
            return 0;
        const unsigned char c1 = s[i + 1];
        if (c == 0xE0 && c1 < 0xA0)
            return 0; // overlong
        if (c == 0xED && c1 >= 0xA0)
            return 0; // surrogate
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (!cont(1) || !cont(2) || !cont(3))
            return 0;
        const unsigned char c1 = s[i + 1];
        if (c == 0xF0 && c1 < 0x90)
            return 0; // overlong
        if (c == 0xF4 && c1 >= 0x90)
            return 0; // above U+10FFFF
        return 4;
    }
    return 0;
}

} // namespace

void appendJsonString(std::string& out, const char* text, std::size_t n)
{
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    out.push_back('"');
    std::size_t run = 0; // start of the pending run of bytes copied as they are
    std::size_t i = 0;
    auto flush = [&](std::size_t end) {
        if (end > run)
            out.append(text + run, end - run);
    };
    while (i < n) {
        const unsigned char c = s[i];
        if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
            ++i;
            continue;
        }
        if (c >= 0x80) {
            const std::size_t len = validSequence(s, i, n);
            if (len) {
                i += len;
                continue;
            }
            flush(i);
            out.append(kReplacement);
            // Only one byte is dropped, so the next is judged afresh: E2 82 41 gives two
            // replacements, then "A".
            run = ++i;
            continue;
        }
        flush(i);
        switch (c) {
        case '"': out.append("\\\""); break;
        case '\\': out.append("\\\\"); break;
        case '\n': out.append("\\n"); break;
        case '\r': out.append("\\r"); break;
        case '\t': out.append("\\t"); break;
        case '\b': out.append("\\b"); break;
        case '\f': out.append("\\f"); break;
        default:
            out.append("\\u00");
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
        run = ++i;
    }
    flush(n);
    out.push_back('"');
}

void appendJsonInt(std::string& out, std::int64_t v)
{
    // The longest value, the minimum int64, takes 20 characters; to_chars writes no terminator, so
    // r.ptr marks the end.
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

void appendJsonDouble(std::string& out, double v)
{
    // JSON has no literal for NaN or infinity.
    if (!std::isfinite(v)) {
        out.append("null");
        return;
    }
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

} // namespace tavrin::bundle
