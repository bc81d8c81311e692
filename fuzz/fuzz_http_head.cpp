// Reads arbitrary bytes as what a peer on the shop's network sends a share: the request head
// parser must never crash, never read past the bytes, and hold its bounds whether the bytes come
// at once or in pieces.
#include "features/data_transfer/services/http_request_head.h"

#include <cstdint>
#include <cstdlib>

using namespace tavrin;

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    HttpRequest whole;
    qsizetype consumed = 0;
    const HeadResult result = parseRequestHead(bytes, whole, consumed);
    if (result == HeadResult::Complete) {
        check(consumed >= 4 && consumed <= bytes.size());
        check(bytes.mid(consumed - 4, 4) == "\r\n\r\n");
        check(whole.minorVersion >= 0 && whole.minorVersion <= 9);
        // The head alone parses to the same request.
        HttpRequest again;
        qsizetype again_consumed = 0;
        check(parseRequestHead(bytes.left(consumed), again, again_consumed) == HeadResult::Complete);
        check(again_consumed == consumed && again.target == whole.target && again.headers == whole.headers);
    }
    if (result == HeadResult::TooLarge)
        check(bytes.size() > HttpHeadLimits::kMaxRequestLineBytes);
    // Arriving in two pieces: the first piece never claims a different head than the whole.
    const qsizetype cut = size > 0 ? qsizetype(data[0]) * qsizetype(size) / 256 : 0;
    HttpRequest part;
    qsizetype partConsumed = 0;
    const HeadResult first = parseRequestHead(bytes.left(cut), part, partConsumed);
    if (first == HeadResult::Complete)
        check(result == HeadResult::Complete && partConsumed == consumed);
    return 0;
}
