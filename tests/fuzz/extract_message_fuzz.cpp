// Fuzz target for stream framing: frames every message of the input one
// after the other, as a TCP connection would, with the headers-only and the
// whole-rest modes and with a small or the default length limit (chosen by
// the first byte), and checks what callers rely on: a complete message is a
// prefix of the buffer after its leading whitespace, holds its whole header
// block and no more body than the limit allows; every other outcome yields
// nothing; the header and body split gives the text back; and each step
// consumes input, so a stream cannot loop.
#include <cstddef>
#include <cstdint>

#include "message_framing.h"

using namespace kovo;

namespace {

void check(bool ok)
{
    if (!ok) __builtin_trap();
}

void check_split(const str& text)
{
    int e = find_header_end(text);
    int s = skip_whitespace(text);
    check(e == 0 || (e > s && e <= text.length()));
    str headers = message_headers(text);
    str body = message_body(text);
    if (e == 0) {
        check(headers.is_empty() && body.is_empty());
        return;
    }
    check((headers + body).equals(text.mid(s)));
}

void frame_stream(const str& input, bool headers_only)
{
    str buffer = input;
    for (;;) {
        framing outcome;
        str message = extract_message(buffer, headers_only, outcome);
        if (outcome != framing::complete) {
            check(message.is_empty());
            return;
        }
        int skip = skip_whitespace(buffer);
        str rest = buffer.mid(skip);
        int header_end = find_header_end(rest);
        check(header_end > 0);
        check(message.length() >= header_end && message.length() <= rest.length());
        check(message.equals(rest.left(message.length())));
        check(message.length() - header_end <= message_length_limit() || !headers_only);
        check(skip + message.length() > 0);
        buffer = buffer.mid(skip + message.length());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20) return 0;
    set_message_length_limit(size > 0 && (data[0] & 1) ? 64 : 0);
    str input(data, static_cast<int>(size));
    check_split(input);
    frame_stream(input, true);
    frame_stream(input, false);
    return 0;
}
