// message_framing.h: finding messages in a byte stream (HTTP requests and
// answers, SIP over TCP and TLS): the end of the header block, the split
// into header block and body, and the first complete message at the front
// of a receive buffer. Pure functions of their arguments: any thread, no
// lock; the length limit is a relaxed atomic set by the settings.
#pragma once

#include "str.h"

namespace kovo {

// The index of the first byte that is not NUL, TAB, LF, CR or blank; the
// length when there is none.
int skip_whitespace(const str& text);

// The index just past the blank line that ends the header block (CR LF CR LF,
// CR CR or LF LF, whichever comes first), searched from skip_whitespace;
// 0 when there is none.
int find_header_end(const str& text);

// The header block from skip_whitespace up to and including its blank line,
// and what follows it; both str::null when the block has not ended.
str message_headers(const str& text);
str message_body(const str& text);

enum class framing {
    complete,    // the result holds the first message
    need_more,   // the message has not arrived whole yet
    error,       // the stream cannot be framed; the caller closes the connection
};

// The first complete message at the front of buffer, without the whitespace
// before it; the buffer is not changed. Its length is the header block plus
// the Content-Length (or "l") value; without that header the message is the
// header block alone when headers_only is set, else the whole rest of the
// buffer. outcome says which case applies; the result is str::null unless
// complete. A Content-Length that is not a plain decimal number, or larger
// than message_length_limit, is an error, and so is a header block that has
// not ended within the limit: framing cannot continue past either.
str extract_message(const str& buffer, bool headers_only, framing& outcome);

// The largest Content-Length accepted (setting max_tcp_length); 16777216
// until the settings set it. A value below 1 restores that default.
void set_message_length_limit(int bytes);
int message_length_limit();

}  // namespace kovo
