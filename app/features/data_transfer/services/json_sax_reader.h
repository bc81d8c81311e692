#pragma once

// A strict JSON reader (RFC 8259, UTF-8) for data.json: it streams from a std::streambuf and
// reports events to a handler, one value at a time, without building a tree. It speaks the same
// events as nlohmann's SAX parser (null, boolean, number_integer for negative integers,
// number_unsigned for the others, number_float, string, key, start/end of objects and arrays),
// so the two can be checked against each other; it accepts and refuses the same texts, but for
// one: nlohmann takes a NUL byte for the end of its text, where this reader refuses it. It is
// several times faster: strings are copied a run at a time, and numbers are read with
// std::from_chars, which also ignores the C locale's decimal separator.
//
// Nesting is kept on a heap stack, never the call stack, so a hostile depth costs memory only
// until the handler refuses it. Any handler call that returns false stops the reading.

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <limits>
#include <streambuf>
#include <string>
#include <system_error>
#include <vector>

namespace tavrin::bundle {

class JsonSaxReader {
public:
    explicit JsonSaxReader(std::streambuf& in) : m_in(in) {}

    // Reads one JSON text to its end. Returns false when the text is not valid JSON (or a
    // handler call returned false); `errorOffset()` then tells where it stopped.
    template <class Handler>
    bool read(Handler& h);

    std::uint64_t errorOffset() const { return m_offset + std::uint64_t(m_pos); }

private:
    static constexpr std::size_t kBufferBytes = 64 << 10;

    // Next byte without taking it; -1 at the end.
    int peek()
    {
        if (m_pos == m_len && !refill())
            return -1;
        return static_cast<unsigned char>(m_buf[m_pos]);
    }
    int take()
    {
        const int c = peek();
        if (c >= 0)
            ++m_pos;
        return c;
    }
    bool refill()
    {
        m_offset += m_len;
        m_pos = 0;
        m_len = std::size_t(m_in.sgetn(m_buf.data(), std::streamsize(m_buf.size())));
        return m_len > 0;
    }
    int skipSpace()
    {
        for (;;) {
            const int c = peek();
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
                return c;
            ++m_pos;
        }
    }
    bool literal(const char* rest)
    {
        for (; *rest; ++rest)
            if (take() != static_cast<unsigned char>(*rest))
                return false;
        return true;
    }
    bool hex4(std::uint32_t& out)
    {
        out = 0;
        for (int i = 0; i < 4; ++i) {
            const int c = take();
            out <<= 4;
            if (c >= '0' && c <= '9')
                out |= std::uint32_t(c - '0');
            else if (c >= 'a' && c <= 'f')
                out |= std::uint32_t(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                out |= std::uint32_t(c - 'A' + 10);
            else
                return false;
        }
        return true;
    }
    static void appendUtf8(std::string& s, std::uint32_t cp)
    {
        if (cp < 0x80) {
            s.push_back(char(cp));
        } else if (cp < 0x800) {
            s.push_back(char(0xC0 | (cp >> 6)));
            s.push_back(char(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            s.push_back(char(0xE0 | (cp >> 12)));
            s.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            s.push_back(char(0x80 | (cp & 0x3F)));
        } else {
            s.push_back(char(0xF0 | (cp >> 18)));
            s.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
            s.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            s.push_back(char(0x80 | (cp & 0x3F)));
        }
    }
    // A multi-byte UTF-8 sequence whose first byte `lead` was taken (RFC 3629: no overlong
    // forms, no surrogates, nothing above U+10FFFF).
    bool utf8Tail(std::string& s, int lead)
    {
        int more;
        int low = 0x80, high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            more = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            more = 2;
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            more = 3;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        } else {
            return false;
        }
        s.push_back(char(lead));
        for (int i = 0; i < more; ++i) {
            const int c = take();
            if (c < low || c > high)
                return false;
            low = 0x80;
            high = 0xBF;
            s.push_back(char(c));
        }
        return true;
    }
    // After the opening quote.
    bool string(std::string& s)
    {
        s.clear();
        for (;;) {
            // The common case: a run of plain printable ASCII, copied at once.
            if (m_pos == m_len && !refill())
                return false;
            std::size_t end = m_pos;
            while (end < m_len) {
                const auto c = static_cast<unsigned char>(m_buf[end]);
                if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80)
                    break;
                ++end;
            }
            s.append(m_buf.data() + m_pos, end - m_pos);
            m_pos = end;
            if (m_pos == m_len)
                continue;
            const int c = take();
            if (c == '"')
                return true;
            if (c < 0x20)
                return false;
            if (c >= 0x80) {
                if (!utf8Tail(s, c))
                    return false;
                continue;
            }
            // An escape.
            switch (take()) {
            case '"': s.push_back('"'); break;
            case '\\': s.push_back('\\'); break;
            case '/': s.push_back('/'); break;
            case 'b': s.push_back('\b'); break;
            case 'f': s.push_back('\f'); break;
            case 'n': s.push_back('\n'); break;
            case 'r': s.push_back('\r'); break;
            case 't': s.push_back('\t'); break;
            case 'u': {
                std::uint32_t cp;
                if (!hex4(cp))
                    return false;
                if (cp >= 0xDC00 && cp <= 0xDFFF)
                    return false; // a low surrogate alone
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    std::uint32_t lowHalf;
                    if (take() != '\\' || take() != 'u' || !hex4(lowHalf) || lowHalf < 0xDC00 || lowHalf > 0xDFFF)
                        return false;
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (lowHalf - 0xDC00);
                }
                appendUtf8(s, cp);
                break;
            }
            default:
                return false;
            }
        }
    }
    static bool isDigit(int c) { return c >= '0' && c <= '9'; }
    // `first` is '-' or a digit, already taken.
    template <class Handler>
    bool number(Handler& h, int first)
    {
        m_number.clear();
        m_number.push_back(char(first));
        int c = first;
        if (c == '-') {
            c = take();
            if (!isDigit(c))
                return false;
            m_number.push_back(char(c));
        }
        if (c != '0')
            while (isDigit(peek()))
                m_number.push_back(char(take()));
        bool isFloat = false;
        if (peek() == '.') {
            isFloat = true;
            m_number.push_back(char(take()));
            if (!isDigit(peek()))
                return false;
            while (isDigit(peek()))
                m_number.push_back(char(take()));
        }
        if (peek() == 'e' || peek() == 'E') {
            isFloat = true;
            m_number.push_back(char(take()));
            if (peek() == '+' || peek() == '-')
                m_number.push_back(char(take()));
            if (!isDigit(peek()))
                return false;
            while (isDigit(peek()))
                m_number.push_back(char(take()));
        }
        const char* b = m_number.data();
        const char* e = b + m_number.size();
        if (!isFloat) {
            if (first == '-') {
                std::int64_t v;
                if (const auto r = std::from_chars(b, e, v); r.ec == std::errc() && r.ptr == e)
                    return h.number_integer(v);
            } else {
                std::uint64_t v;
                if (const auto r = std::from_chars(b, e, v); r.ec == std::errc() && r.ptr == e)
                    return h.number_unsigned(v);
            }
            // Too large for 64 bits: read as a floating-point number.
        }
        double d = 0;
        const auto r = std::from_chars(b, e, d);
        if (r.ec == std::errc::result_out_of_range) {
            // Rare: past the range of a double. strtod decides as nlohmann does (in the C
            // library's locale, hence the decimal point swapped): too small rounds towards
            // zero, too large is refused.
            std::string local = m_number;
            for (char& ch : local)
                if (ch == '.')
                    ch = *std::localeconv()->decimal_point;
            d = std::strtod(local.c_str(), nullptr);
            if (!std::isfinite(d))
                return false;
        } else if (r.ec != std::errc() || r.ptr != e) {
            return false;
        }
        return h.number_float(d, m_number);
    }

    // A member's key and its colon.
    template <class Handler>
    bool memberKey(Handler& h)
    {
        if (skipSpace() != '"')
            return false;
        ++m_pos;
        if (!string(m_text) || !h.key(m_text) || skipSpace() != ':')
            return false;
        ++m_pos;
        return true;
    }

    std::streambuf& m_in;
    std::vector<char> m_buf = std::vector<char>(kBufferBytes);
    std::size_t m_pos = 0;
    std::size_t m_len = 0;
    std::uint64_t m_offset = 0;
    std::string m_text;
    std::string m_number;
};

template <class Handler>
bool JsonSaxReader::read(Handler& h)
{
    // A byte order mark may lead the text.
    if (peek() == 0xEF && !(take() == 0xEF && take() == 0xBB && take() == 0xBF))
        return false;
    // One entry per open container: true for an object.
    std::vector<bool> open;
    for (;;) {
        // A value.
        int c = skipSpace();
        if (c < 0)
            return false;
        ++m_pos;
        bool ok = true;
        switch (c) {
        case '{':
            if (!h.start_object(std::size_t(-1)))
                return false;
            if (skipSpace() == '}') {
                ++m_pos;
                ok = h.end_object();
                break;
            }
            open.push_back(true);
            if (!memberKey(h))
                return false;
            continue;
        case '[':
            if (!h.start_array(std::size_t(-1)))
                return false;
            if (skipSpace() == ']') {
                ++m_pos;
                ok = h.end_array();
                break;
            }
            open.push_back(false);
            continue;
        case '"':
            ok = string(m_text) && h.string(m_text);
            break;
        case 't':
            ok = literal("rue") && h.boolean(true);
            break;
        case 'f':
            ok = literal("alse") && h.boolean(false);
            break;
        case 'n':
            ok = literal("ull") && h.null();
            break;
        default:
            ok = (c == '-' || isDigit(c)) && number(h, c);
            break;
        }
        if (!ok)
            return false;
        // After a value: close containers or go on to the next member.
        for (;;) {
            if (open.empty())
                return skipSpace() < 0; // nothing may follow the text
            c = skipSpace();
            ++m_pos;
            if (c == ',') {
                if (open.back() && !memberKey(h))
                    return false;
                break;
            }
            if (c == (open.back() ? '}' : ']')) {
                const bool object = open.back();
                open.pop_back();
                if (!(object ? h.end_object() : h.end_array()))
                    return false;
                continue;
            }
            return false;
        }
    }
}

} // namespace tavrin::bundle
