// The streaming JSON reader of data.json against nlohmann's SAX parser: both must accept the
// same texts with the same events, and refuse the same texts, whatever the chunk boundaries.
#include "features/data_transfer/services/json_sax_reader.h"
#include "support/json_event_recorder.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <random>

using tavrin::bundle::JsonSaxReader;
using tavrin::test::JsonEventRecorder;

namespace {

// Hands out at most `step` bytes per read, so every boundary is crossed somewhere.
class TrickleBuffer : public std::streambuf {
public:
    TrickleBuffer(const std::string& text, std::size_t step) : m_text(text), m_step(step) {}

protected:
    std::streamsize xsgetn(char* out, std::streamsize n) override
    {
        const std::size_t k = std::min({std::size_t(n), m_step, m_text.size() - m_at});
        std::memcpy(out, m_text.data() + m_at, k);
        m_at += k;
        return std::streamsize(k);
    }

private:
    const std::string& m_text;
    std::size_t m_step;
    std::size_t m_at = 0;
};

struct Outcome {
    bool accepted;
    std::string events;
};

Outcome nlohmannRead(const std::string& text)
{
    JsonEventRecorder r;
    const bool ok = nlohmann::json::sax_parse(text, &r);
    return {ok, ok ? r.events : std::string()};
}

Outcome ourRead(const std::string& text, std::size_t step)
{
    TrickleBuffer in(text, step);
    JsonEventRecorder r;
    const bool ok = JsonSaxReader(in).read(r);
    return {ok, ok ? r.events : std::string()};
}

void expectSame(const std::string& text, const char* what)
{
    const Outcome want = nlohmannRead(text);
    for (std::size_t step : {std::size_t(1), std::size_t(3), std::size_t(7), std::size_t(1) << 20}) {
        const Outcome got = ourRead(text, step);
        ASSERT_EQ(got.accepted, want.accepted) << what << " (step " << step << "): " << text.substr(0, 80);
        ASSERT_EQ(got.events, want.events) << what << " (step " << step << ")";
    }
}

TEST(JsonSaxReader, AcceptsAndRefusesWhatNlohmannDoes)
{
    const char* cases[] = {
        // accepted
        R"({"products":[{"id":1,"code":"A/B 1","name":"Caf\u00e9 \"x\" \\ \/ \b\f\n\r\t","price":12.5}]})",
        R"([0,-0,1,-1,1.5,-1.5e10,1E+2,2e-3,18446744073709551615,18446744073709551616,-9223372036854775808,
            -9223372036854775809,1e-400,123456789012345678901234567890])",
        "\"\\ud83d\\ude00 \xf0\x9f\x98\x80 \xe2\x82\xb1 \xc3\xa9 \x7f\"",
        " \t\r\n{ \"a\" : [ true , false , null , { } , [ ] ] } \n",
        "\xef\xbb\xbf{\"bom\":1}",
        "\"\\u0000\"",
        "{\"a\":1,\"a\":2}",
        "0",
        "\"\"",
        // refused
        "", " ", "{", "}", "[1,]", "{\"a\":1,}", "01", "1.", ".5", "-", "+1", "1e", "1e+", "--1", "1e400",
        "-1e400", "\"\x01\"", "\"\\x\"", "\"\\ud800\"", "\"\\ud800\\u0041\"", "\"\\udc00\"", "\"\\u12\"",
        "\xff", "\"\xc0\xaf\"", "\"\xe0\x80\xaf\"", "\"\xed\xa0\x80\"", "\"\xf4\x90\x80\x80\"", "\"\xf5\x80\x80\x80\"",
        "\"\x80\"", "\"\xc3\"", "tru", "nul", "falsey", "[1 2]", "{\"a\" 1}", "{1:2}", "1 2", "[", "]", "\xef\xbb",
        "\xef\xbb\xbf", "/*x*/1", "{\"a\":1}}", "[\"unterminated", "NaN", "Infinity", "'a'",
    };
    for (const char* text : cases)
        expectSame(text, "case");
    // A long text after the leading zeros of a tiny number, and deep nesting.
    expectSame("0." + std::string(400, '0') + "1", "tiny without exponent");
    expectSame(std::string(20000, '[') + std::string(20000, ']'), "deep");
    expectSame(std::string(20000, '[') + std::string(19999, ']'), "deep, one short");
    // nlohmann ends its text at a NUL byte (taking "1" and "{}" below); a NUL is never JSON.
    for (const std::string& text : {std::string("1\0", 2), std::string("{}\0garbage", 10), std::string("\"a\0\"", 4)})
        EXPECT_FALSE(ourRead(text, 3).accepted);
}

TEST(JsonSaxReader, AgreesOnALargeDocumentAndOnItsMutations)
{
    // Rows as data.json writes them, long enough to cross every read boundary.
    std::string doc = R"({"products":[)";
    for (int i = 0; i < 3000; ++i) {
        if (i)
            doc += ',';
        doc += R"({"id":)" + std::to_string(i) + R"(,"code":"P)" + std::to_string(i * 7919) + R"(","name":"Item \u00e9 )"
               + std::to_string(i) + R"(","capital_price":)" + std::to_string(i * 0.37) + R"(,"is_active":1,"image_path":null})";
    }
    doc += R"(],"storeSettings":{"storeName":"Caf\u00e9","logoPath":""}})";
    expectSame(doc, "large");

    std::mt19937 rng(11);
    int accepted = 0;
    const std::string alphabet = "{}[],:\"\\0123456789-+.eEtrufalsn \x80\xc3\xa9\xff";
    for (int round = 0; round < 1500; ++round) {
        // A whole small document (its first rows), so that many mutations stay valid.
        std::string text = doc.substr(0, doc.find(R"(,{"id":4,)")) + "]}";
        for (int m = 0; m < 1 + int(rng() % 3); ++m) {
            const std::size_t at = rng() % text.size();
            switch (rng() % 3) {
            case 0: text[at] = alphabet[rng() % alphabet.size()]; break;
            case 1: text.erase(at, 1); break;
            default: text.insert(at, 1, alphabet[rng() % alphabet.size()]); break;
            }
        }
        const Outcome want = nlohmannRead(text);
        const Outcome got = ourRead(text, 1 + rng() % 9);
        ASSERT_EQ(got.accepted, want.accepted) << "round " << round << ": " << text;
        ASSERT_EQ(got.events, want.events) << "round " << round;
        accepted += got.accepted;
    }
    // Both kinds were met.
    EXPECT_GT(accepted, 50);
    EXPECT_LT(accepted, 1450);
}

} // namespace
