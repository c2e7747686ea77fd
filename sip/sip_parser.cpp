// sip_parser.cpp: sip_message::parse, from the text of one received message
// to the fields (see sip_message.h): the start line, the header lines with
// their continuation lines, the body cut to Content-Length, and multipart
// bodies cut into their parts. Lines, names and values are slices of the
// received text; only a folded header line is copied. Every loop moves
// forward through the text, so any input ends in time linear in its
// length. Called by the receive path on the SIP threads under
// srv_run_mutex.
#include <algorithm>
#include <cstring>

#include "constants.h"
#include "quoting.h"
#include "sip_message.h"

namespace kovo {

namespace {

PBX_STR_CONSTANT(c_boundary, "boundary");
PBX_STR_CONSTANT(c_part_content_type, "Content-Type");
PBX_STR_CONSTANT(c_blank_line, "\r\n\r\n");

bool is_lws_byte(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// One line of p[pos, n): [from, to) without its break, next the start of
// the rest. A break is CR, LF, CR LF or LF CR. At the end of the text the
// line is empty and next stays n.
void next_line(const char* p, int pos, int n, int& from, int& to, int& next)
{
    from = pos;
    int i = pos;
    while (i < n && p[i] != '\r' && p[i] != '\n') i++;
    to = i;
    if (i < n) {
        char other = p[i] == '\r' ? '\n' : '\r';
        i++;
        if (i < n && p[i] == other) i++;
    }
    next = i;
}

// Bounds of the name and value of a header line [from, to) of p: the name
// is the first word at ':' (leading colons skipped), the value everything
// after the run of colons that ends it; both trimmed of blanks, tabs, CR
// and LF. A line without ':' has an empty value.
struct header_bounds {
    int name_from, name_to, value_from, value_to;
};

header_bounds find_header_bounds(const char* p, int from, int to)
{
    int a = from;
    while (a < to && p[a] == ':') a++;
    int e = a;
    while (e < to && p[e] != ':') e++;
    int v = e;
    while (v < to && p[v] == ':') v++;
    int value_to = to;
    while (a < e && is_lws_byte(p[a])) a++;
    int name_to = e;
    while (name_to > a && is_lws_byte(p[name_to - 1])) name_to--;
    while (v < value_to && is_lws_byte(p[v])) v++;
    while (value_to > v && is_lws_byte(p[value_to - 1])) value_to--;
    return header_bounds{a, name_to, v, value_to};
}

// Start of token n (blank, tab, CR or LF separated) of p[from, to), as
// str::token_rest finds it; to when there are fewer tokens.
int token_start(const char* p, int from, int to, int n)
{
    int i = from;
    while (i < to && is_lws_byte(p[i])) i++;
    for (int k = 0; k < n && i < to; k++) {
        i++;
        while (i < to && !is_lws_byte(p[i])) i++;
        while (i < to && is_lws_byte(p[i])) i++;
    }
    return i;
}

// One header line waiting for its name to be looked at: a slice of the
// text, or a folded line joined into a copy (joined index 0 and up).
struct waiting_header {
    int joined;   // -1: the line is in the text
    header_bounds bounds;
};

bool is_sdp_type(const str& content_type)
{
    return content_type.word(0, ';').trim(str::lws).equals_nocase(c_application_sdp);
}

// Index of needle in p[from, n); -1 when none.
int find_bytes(const char* p, int from, int n, const str& needle)
{
    if (from >= n) return -1;
    const void* hit = memmem(p + from, static_cast<size_t>(n - from), needle.bytes(),
                             static_cast<size_t>(needle.length()));
    return hit ? static_cast<int>(static_cast<const char*>(hit) - p) : -1;
}

}  // namespace

void sip_message::parse()
{
    if (raw.is_empty()) return;
    str text(raw);   // the fields share its block, whatever happens to raw
    const char* p = text.bytes();
    int n = text.length();
    int from, to, pos;

    // Start line: words at blanks; for a response the reason is the rest
    // from the third token on.
    next_line(p, 0, n, from, to, pos);
    int m0 = from;
    while (m0 < to && p[m0] == ' ') m0++;
    int m1 = m0;
    while (m1 < to && p[m1] != ' ') m1++;
    int u0 = m1;
    while (u0 < to && p[u0] == ' ') u0++;
    int u1 = u0;
    while (u1 < to && p[u1] != ' ') u1++;
    method = str::slice_of(text, text.start + m0, text.start + m1);
    if (!method.equals(sip_version)) {
        is_request = true;
        status = 0;
        request_uri.set_text(str::slice_of(text, text.start + u0, text.start + u1));
    } else {
        is_request = false;
        status = str::slice_of(text, text.start + u0, text.start + u1).to_int();
        int r0 = token_start(p, from, to, 2);
        int r1 = to;
        while (r1 > r0 && is_lws_byte(p[r1 - 1])) r1--;
        reason = str::slice_of(text, text.start + r0, text.start + r1);
    }

    // Header lines. A continuation line (starting with a blank or tab) is
    // joined to the line before it with one blank, as folding stands for
    // white space between the parts. Headers without a field of their own
    // are collected and stored at the end in the reverse order of the text.
    waiting_header waiting[32];
    std::vector<waiting_header> more_waiting;
    int waiting_count = 0;
    std::vector<str> joined;
    int content_length = 0;
    int pending_from = -1, pending_to = -1;   // the pending line in the text
    int pending_joined = -1;                  // or its joined copy
    auto complete = [&] {
        const str& base = pending_joined >= 0 ? joined[static_cast<size_t>(pending_joined)] : text;
        int line_from = pending_joined >= 0 ? 0 : pending_from;
        int line_to = pending_joined >= 0 ? base.length() : pending_to;
        if (line_from < 0 || line_from == line_to) return;
        const char* b = base.bytes();
        header_bounds h = find_header_bounds(b, line_from, line_to);
        int name_length = h.name_to - h.name_from;
        if (c_l.equals_nocase(b + h.name_from, name_length) || c_content_length.equals_nocase(b + h.name_from, name_length)) {
            content_length = str::slice_of(base, base.start + h.value_from, base.start + h.value_to).to_int();
            return;
        }
        if (store_known_header(b + h.name_from, name_length, base, h.value_from, h.value_to)) return;
        if (name_length == 0) return;
        waiting_header line{pending_joined, h};
        if (waiting_count < 32) waiting[waiting_count++] = line;
        else more_waiting.push_back(line);
    };
    while (pos < n) {
        next_line(p, pos, n, from, to, pos);
        if (from == to) break;
        if (p[from] == ' ' || p[from] == '\t') {
            int k = from;
            while (k < to && (p[k] == ' ' || p[k] == '\t')) k++;
            if (k == to) continue;
            if (pending_joined < 0 && pending_from < 0) {
                pending_from = k;
                pending_to = to;
                continue;
            }
            if (pending_joined < 0) {
                joined.emplace_back(p + pending_from, pending_to - pending_from);
                pending_joined = static_cast<int>(joined.size()) - 1;
            }
            str& line = joined[static_cast<size_t>(pending_joined)];
            line += ' ';
            line.append(p + k, to - k);
            continue;
        }
        complete();
        pending_from = from;
        pending_to = to;
        pending_joined = -1;
    }
    complete();

    size_t first_header = headers.size();
    headers.reserve(first_header + static_cast<size_t>(waiting_count) + more_waiting.size());
    auto store_waiting = [&](const waiting_header& line) {
        const str& base = line.joined >= 0 ? joined[static_cast<size_t>(line.joined)] : text;
        headers.emplace_back(base, line.bounds.name_from, line.bounds.name_to, line.bounds.value_from,
                             line.bounds.value_to);
    };
    for (size_t i = more_waiting.size(); i > 0; i--) store_waiting(more_waiting[i - 1]);
    for (int i = waiting_count; i > 0; i--) store_waiting(waiting[i - 1]);
    if (first_header > 0) std::rotate(headers.begin(), headers.begin() + static_cast<long>(first_header), headers.end());

    if (content_length <= 0) {
        sdp_bodies.clear();
        text_bodies.clear();
        text_body_types.clear();
        return;
    }
    int available = n - pos;
    read_body(str::slice_of(text, text.start + pos, text.start + pos + (content_length < available ? content_length : available)));
}

// Files one body under the type content_type names now.
void sip_message::add_body(const str& body)
{
    if (body.is_empty()) return;
    if (is_sdp_type(content_type)) {
        sdp_bodies.push_back(body);
    } else {
        text_bodies.push_back(body);
        text_body_types.resize(text_bodies.size() - 1);
        text_body_types.push_back(content_type);
    }
}

// A multipart body is cut at "--" boundary. The text before each delimiter
// is a part (a preamble too) without the CR LF that belongs to the
// delimiter; a CR LF after a delimiter is skipped, and "--" after one ends
// the body. Each part's Content-Type line (name written exactly so)
// replaces content_type, and the part is filed by the type then in force.
// A part without an empty line has headers only and adds no body.
void sip_message::read_body(const str& body)
{
    str main_type = content_type.word(0, ';').word(0, '/').trim(str::lws);
    if (!main_type.equals_nocase(c_multipart)) {
        add_body(body);
        return;
    }
    int semicolon = -1;
    for (int i = 0; i < content_type.length(); i++) {
        if (content_type.at(i) == ';') {
            semicolon = i;
            break;
        }
    }
    str params = semicolon < 0 ? str() : content_type.mid(semicolon + 1).trim(str::lws);
    str delimiter = str("--") + get_param_value(params, c_boundary, ';');

    const char* p = body.bytes();
    int n = body.length();
    int rest = 0;
    std::vector<str> parts;
    while (rest < n) {
        int k = find_bytes(p, rest, n, delimiter);
        if (k < 0) break;   // no later delimiter: nothing after here is a part
        if (k > rest) {
            int end = k;
            if (end - rest >= 2 && p[end - 2] == '\r' && p[end - 1] == '\n') end -= 2;
            parts.push_back(body.mid(rest, end - rest));
        }
        rest = k + delimiter.length();
        if (rest + 1 < n && p[rest] == '-' && p[rest + 1] == '-') break;
        if (rest + 1 < n && p[rest] == '\r' && p[rest + 1] == '\n') rest += 2;
    }

    for (const str& part : parts) {
        const char* q = part.bytes();
        int m = part.length();
        int split = find_bytes(q, 0, m, c_blank_line);
        int header_end = split < 0 ? m : split;
        int at = 0;
        while (at < header_end) {
            int line_from, line_to;
            next_line(q, at, header_end, line_from, line_to, at);
            header_bounds h = find_header_bounds(q, line_from, line_to);
            if (c_part_content_type.equals(q + h.name_from, h.name_to - h.name_from))
                content_type = str::slice_of(part, part.start + h.value_from, part.start + h.value_to);
        }
        if (split >= 0) add_body(str::slice_of(part, part.start + split + 4, part.end));
    }
}

}  // namespace kovo
