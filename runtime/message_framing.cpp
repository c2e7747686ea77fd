// message_framing.cpp: header block end, header and body split, and the
// framing of the first message in a stream buffer (see message_framing.h).
// Results are slices of the buffer, so framing allocates nothing. Any
// thread, no lock.
#include "message_framing.h"

#include <atomic>

#include "constants.h"

namespace kovo {

namespace {

constexpr int default_message_length_limit = 16777216;
std::atomic<int> length_limit{default_message_length_limit};

bool is_framing_whitespace(char c) { return c == 0 || c == '\t' || c == '\n' || c == '\r' || c == ' '; }

// The value of a Content-Length that is only decimal digits and at most
// limit, else -1. Leading zeros are allowed; the digit count is not bounded,
// but the value stops growing past the limit, so nothing overflows.
long long content_length_value(const str& text, int limit)
{
    const char* p = text.bytes();
    int n = text.length();
    if (n == 0) return -1;
    long long value = 0;
    for (int i = 0; i < n; i++) {
        if (p[i] < '0' || p[i] > '9') return -1;
        value = value * 10 + (p[i] - '0');
        if (value > limit) return -1;
    }
    return value;
}

}  // namespace

int skip_whitespace(const str& text)
{
    const char* p = text.bytes();
    int n = text.length();
    int i = 0;
    while (i < n && is_framing_whitespace(p[i])) i++;
    return i;
}

int find_header_end(const str& text)
{
    const char* p = text.bytes();
    int n = text.length();
    for (int i = skip_whitespace(text); i + 1 < n; i++) {
        if (i + 3 < n && p[i] == '\r' && p[i + 1] == '\n' && p[i + 2] == '\r' && p[i + 3] == '\n') return i + 4;
        if (p[i] == '\r' && p[i + 1] == '\r') return i + 2;
        if (p[i] == '\n' && p[i + 1] == '\n') return i + 2;
    }
    return 0;
}

str message_headers(const str& text)
{
    int e = find_header_end(text);
    if (e == 0) return str();
    int s = skip_whitespace(text);
    return str::slice_of(text, text.start + s, text.start + e);
}

str message_body(const str& text)
{
    int e = find_header_end(text);
    if (e == 0) return str();
    return str::slice_of(text, text.start + e, text.end);
}

str extract_message(const str& buffer, bool headers_only, framing& outcome)
{
    int limit = message_length_limit();
    str rest = str::slice_of(buffer, buffer.start + skip_whitespace(buffer), buffer.end);
    int e = find_header_end(rest);
    if (e == 0) {
        outcome = rest.length() > limit ? framing::error : framing::need_more;
        return str();
    }
    str headers = rest.left(e);
    str value = header_value_alt(headers, c_content_length, c_l, ':', str::lws);
    long long length;
    if (value.is_empty()) {
        length = headers_only ? e : rest.length();
    } else {
        long long body = content_length_value(value, limit);
        if (body < 0) {
            outcome = framing::error;
            return str();
        }
        length = e + body;
    }
    if (rest.length() < length) {
        outcome = framing::need_more;
        return str();
    }
    outcome = framing::complete;
    return rest.left(static_cast<int>(length));
}

void set_message_length_limit(int bytes)
{
    length_limit.store(bytes >= 1 ? bytes : default_message_length_limit, std::memory_order_relaxed);
}

int message_length_limit() { return length_limit.load(std::memory_order_relaxed); }

}  // namespace kovo
