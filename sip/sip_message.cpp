// sip_message.cpp: the SIP message value (see sip_message.h): constants,
// constructors, the header store and the splitting of Via and name-addr
// list values. Runs on the thread that owns the message; no lock.
#include "sip_message.h"

#include <atomic>
#include <utility>

#include "constants.h"
#include "quoting.h"

namespace kovo {

// Method names, the version text and uppercase transport names; parse_transport matches the
// separate c_udp, c_tcp and c_tls ignoring case.
PBX_STR_CONSTANT(m_invite, "INVITE");
PBX_STR_CONSTANT(m_ack, "ACK");
PBX_STR_CONSTANT(m_cancel, "CANCEL");
PBX_STR_CONSTANT(m_bye, "BYE");
PBX_STR_CONSTANT(m_prack, "PRACK");
PBX_STR_CONSTANT(m_update, "UPDATE");
PBX_STR_CONSTANT(m_refer, "REFER");
PBX_STR_CONSTANT(m_info, "INFO");
PBX_STR_CONSTANT(m_message, "MESSAGE");
PBX_STR_CONSTANT(m_publish, "PUBLISH");
PBX_STR_CONSTANT(m_subscribe, "SUBSCRIBE");
PBX_STR_CONSTANT(m_notify, "NOTIFY");
PBX_STR_CONSTANT(m_register, "REGISTER");
PBX_STR_CONSTANT(m_options, "OPTIONS");
PBX_STR_CONSTANT(m_discover, "DISCOVER");
PBX_STR_CONSTANT(m_log, "LOG");
PBX_STR_CONSTANT(m_ping, "PING");
PBX_STR_CONSTANT(m_service, "SERVICE");
PBX_STR_CONSTANT(sip_version, "SIP/2.0");
PBX_STR_CONSTANT(c_UDP, "UDP");
PBX_STR_CONSTANT(c_TCP, "TCP");
PBX_STR_CONSTANT(c_TLS, "TLS");

namespace {

// Null until set_short_header_source runs, so is_short_header_enabled answers false until then.
std::atomic<short_header_reader> short_header_source{nullptr};

// The header names with a field of their own.
enum known_header {
    // h_other stands for every name without a field of its own; such headers go to the generic
    // headers list.
    h_other, h_from, h_to, h_call_id, h_cseq, h_content_type, h_content_length, h_contact,
    h_expires, h_route, h_record_route, h_path, h_via, h_max_forwards,
};

// One switch on the length first, so most names meet one comparison.
known_header classify_header(const char* name, int n)
{
    // For one-letter compact names, OR-ing 0x20 lowercases an ASCII letter, e.g. 'F' (0x46)
    // becomes 'f' (0x66); any other one-letter name, such as 's', is h_other.
    switch (n) {
        case 1:
            switch (name[0] | 0x20) {
                case 'f': return h_from;
                case 't': return h_to;
                case 'i': return h_call_id;
                case 'c': return h_content_type;
                case 'l': return h_content_length;
                case 'm': return h_contact;
                case 'v': return h_via;
                default: return h_other;
            }
        case 2: return c_to.equals_nocase(name, n) ? h_to : h_other;
        case 3: return c_via.equals_nocase(name, n) ? h_via : h_other;
        case 4:
            if (c_from.equals_nocase(name, n)) return h_from;
            if (c_cseq.equals_nocase(name, n)) return h_cseq;
            return c_path.equals_nocase(name, n) ? h_path : h_other;
        case 5: return c_route.equals_nocase(name, n) ? h_route : h_other;
        case 7:
            if (c_call_id.equals_nocase(name, n)) return h_call_id;
            if (c_contact.equals_nocase(name, n)) return h_contact;
            return c_expires.equals_nocase(name, n) ? h_expires : h_other;
        // Content-Type, Max-Forwards and Record-Route all have 12 letters, so up to three
        // comparisons run here; every other length needs at most three as well.
        case 12:
            if (c_content_type.equals_nocase(name, n)) return h_content_type;
            if (c_max_forwards.equals_nocase(name, n)) return h_max_forwards;
            return c_record_route.equals_nocase(name, n) ? h_record_route : h_other;
        case 14: return c_content_length.equals_nocase(name, n) ? h_content_length : h_other;
        default: return h_other;
    }
}

// An empty wanted or compact never matches, so callers without a compact form pass an empty one
// and only the full name counts.
bool name_matches(const str& name, const str& wanted, const str& compact)
{
    return (!wanted.is_empty() && name.equals_nocase(wanted)) || (!compact.is_empty() && name.equals_nocase(compact));
}

bool is_lws_byte(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The slice [from, to) of base's value without blanks, tabs, CR and LF at
// its ends.
str trimmed_slice(const str& base, int from, int to)
{
    // from and to are offsets into base's own view, so base.start is added to reach the positions
    // slice_of takes, e.g. base.start 100, from 3, to 10 gives 103 to 110.
    const char* p = base.bytes();
    while (from < to && is_lws_byte(p[from])) from++;
    while (to > from && is_lws_byte(p[to - 1])) to--;
    return str::slice_of(base, base.start + from, base.start + to);
}

// The Via items of [from, to) of base, with the quote rules of
// get_quoted_field: item n there is the n-th item here, an item inside a
// quote that never closes is empty, and the first empty item ends the list.
void split_via_items(std::vector<str>& list, const str& base, int from, int to)
{
    const char* p = base.bytes();
    int state = quote_outside;
    int item_start = from;
    // Running to i == to with a pretend ',' takes the last item without a step of its own.
    for (int i = from; i <= to; i++) {
        char c = i < to ? p[i] : ',';
        next_quote_state(state, static_cast<unsigned char>(c));
        // Commas inside quotes do not split, and at the end an open quote skips the last item
        // entirely.
        if (state != quote_outside || c != ',') continue;
        str item = trimmed_slice(base, item_start, i);
        // An empty item stops the split, so "a,,b" yields only "a".
        if (item.is_empty()) return;
        list.push_back(static_cast<str&&>(item));
        item_start = i + 1;
    }
}

// The name-addr items of [from, to) of base: cut at commas outside double
// quotes (a quote preceded by a backslash does not close) and angle
// brackets; a quote or '<' that never closes swallows the rest.
void split_name_addr_items(std::vector<name_addr>& list, const str& base, int from, int to)
{
    enum { outside, in_quote, in_angle } mode = outside;
    const char* p = base.bytes();
    int item_start = from;
    auto take = [&](int end) {
        str item = trimmed_slice(base, item_start, end);
        if (!item.is_empty()) list.emplace_back(static_cast<str&&>(item));
    };
    for (int i = from; i < to; i++) {
        char c = p[i];
        switch (mode) {
            case in_quote:
                // Reading p[i - 1] stays inside the range, because in_quote is entered only after
                // a quote at index from or later; `"a\"b"` stays one quoted run.
                if (c == '"' && p[i - 1] != '\\') mode = outside;
                break;
            case in_angle:
                // Angle brackets do not nest and quotes inside them are not tracked; the first '>'
                // closes.
                if (c == '>') mode = outside;
                break;
            case outside:
                if (c == '"') {
                    mode = in_quote;
                } else if (c == '<') {
                    mode = in_angle;
                } else if (c == ',') {
                    // Empty items are skipped rather than ending the list, so "<a>,,<b>" gives two
                    // entries.
                    take(i);
                    item_start = i + 1;
                }
                break;
        }
    }
    // An unclosed quote or '<' drops the last item, e.g. "<a>, <b" yields only "<a>".
    if (mode == outside) take(to);
}

}  // namespace

// Case is ignored; any other name, the empty one included, gives a default-constructed
// sip_transport.
sip_transport parse_transport(const str& name)
{
    if (name.equals_nocase(c_udp)) return sip_transport(sip_transport::udp);
    if (name.equals_nocase(c_tcp)) return sip_transport(sip_transport::tcp);
    if (name.equals_nocase(c_tls)) return sip_transport(sip_transport::tls);
    return sip_transport();
}

void set_short_header_source(short_header_reader reader) { short_header_source.store(reader, std::memory_order_relaxed); }

bool is_short_header_enabled()
{
    short_header_reader reader = short_header_source.load(std::memory_order_relaxed);
    // The reader is called on every check, so its answer can change while the server runs.
    return reader && reader();
}

// An empty cseq_method_value falls back to the method, e.g. ("INVITE", ..., "") gives cseq_method
// "INVITE"; members not listed keep their defaults.
sip_message::sip_message(const str& request_method, const name_addr& from_value, const name_addr& to_value,
                         const str& call_id_value, const str& cseq_method_value)
    : is_request(true), method(request_method), from(from_value), to(to_value), call_id(call_id_value),
      cseq_method(cseq_method_value.is_empty() ? request_method : cseq_method_value)
{
}

// The response copies the request's dialog fields, CSeq, socket key, port index, Via, Record-Route
// and Path; method holds "SIP/2.0", max_forwards is 0, and Contact, Route, the other headers and
// bodies are not copied.
sip_message::sip_message(int status_code, const str& reason_phrase, const sip_message& request)
    : is_request(false), socket_key(request.socket_key), method(sip_version), status(status_code),
      reason(reason_phrase), from(request.from), to(request.to), call_id(request.call_id), cseq(request.cseq),
      cseq_method(request.cseq_method), max_forwards(0), port_index(request.port_index), via(request.via),
      record_route(request.record_route), path(request.path)
{
}

sip_message::sip_message(const str& text) : raw(text) { parse(); }

// cseq and status go back to 0 and the listed texts and lists are emptied; members not named here,
// such as is_request, max_forwards, port_index and socket_key, keep their values.
void sip_message::clear()
{
    raw.clear();
    method.clear();
    from.clear();
    to.clear();
    call_id.clear();
    cseq_method.clear();
    expires.clear();
    reason.clear();
    request_uri.clear();
    content_type.clear();
    via.clear();
    route.clear();
    record_route.clear();
    path.clear();
    contact.clear();
    headers.clear();
    sdp_bodies.clear();
    text_bodies.clear();
    text_body_types.clear();
    cseq = 0;
    status = 0;
}

// All four offsets are relative to base's view, as in trimmed_slice.
sip_header::sip_header(const str& base, int name_from, int name_to, int value_from, int value_to)
    : name(str::slice_of(base, base.start + name_from, base.start + name_to)),
      value(str::slice_of(base, base.start + value_from, base.start + value_to))
{
}

// A known name goes only to its field: Via, Contact, Route, Record-Route and Path items are
// appended to the existing lists, and Content-Length is dropped. Other names are inserted at the
// front, so header() returns the most recent set_header value; an empty name is ignored.
void sip_message::set_header(const str& name, const str& value)
{
    if (store_known_header(name.bytes(), name.length(), value, 0, value.length())) return;
    if (!name.is_empty()) headers.insert(headers.begin(), sip_header{name, value});
}

// CSeq reads its number like str::to_uint over the first word at blanks,
// and its method as the second word.
bool sip_message::store_known_header(const char* name, int length, const str& base, int value_from, int value_to)
{
    known_header kind = classify_header(name, length);
    const char* p = base.bytes();
    switch (kind) {
        case h_other:
            return false;
        // Counted as handled so the header never reaches the generic list, but nothing is kept.
        case h_content_length:
            break;
        case h_from:
            // Assigning text to a name_addr keeps the old tag when the new text has none.
            this->from = str::slice_of(base, base.start + value_from, base.start + value_to);
            break;
        case h_to:
            this->to = str::slice_of(base, base.start + value_from, base.start + value_to);
            break;
        case h_call_id:
            call_id = str::slice_of(base, base.start + value_from, base.start + value_to);
            break;
        case h_content_type:
            content_type = str::slice_of(base, base.start + value_from, base.start + value_to);
            break;
        case h_expires:
            expires = str::slice_of(base, base.start + value_from, base.start + value_to);
            break;
        case h_max_forwards:
            // The whole trimmed-less value is read by to_int.
            max_forwards = str::slice_of(base, base.start + value_from, base.start + value_to).to_int();
            break;
        case h_cseq: {
            // Worked example "  42 INVITE": blanks skipped to '4', the word ends at the blank, the
            // number is 42 and the method is "INVITE".
            int i = value_from;
            while (i < value_to && p[i] == ' ') i++;
            int word_end = i;
            while (word_end < value_to && p[word_end] != ' ' && p[word_end] != '\r' && p[word_end] != '\n') word_end++;
            while (i < word_end && (p[i] == ' ' || p[i] == '\t')) i++;
            if (i < word_end && p[i] == '+') i++;
            uint32_t number = 0;
            // Digits stop at the first non-digit, so "42x" gives 42; a leading '+' is accepted,
            // and a larger number wraps modulo 2^32 in uint32_t.
            for (; i < word_end && p[i] >= '0' && p[i] <= '9'; i++) number = number * 10u + static_cast<uint32_t>(p[i] - '0');
            cseq = number;
            // Word 1: past the rest of word 0 and the blanks after it.
            int k = word_end;
            while (k < value_to && p[k] != ' ') k++;
            while (k < value_to && p[k] == ' ') k++;
            // The method ends at a blank, CR or LF; a CSeq with one word leaves cseq_method empty.
            int method_end = k;
            while (method_end < value_to && p[method_end] != ' ' && p[method_end] != '\r' && p[method_end] != '\n') method_end++;
            cseq_method = str::slice_of(base, base.start + k, base.start + method_end);
            break;
        }
        // These lists are appended to, so repeated header lines add up in text order.
        case h_contact: split_name_addr_items(contact, base, value_from, value_to); break;
        case h_route: split_name_addr_items(route, base, value_from, value_to); break;
        case h_record_route: split_name_addr_items(record_route, base, value_from, value_to); break;
        case h_path: split_name_addr_items(path, base, value_from, value_to); break;
        // Via items keep their full text; only Via stops at the first empty item.
        case h_via: split_via_items(via, base, value_from, value_to); break;
    }
    return true;
}

// No routing by name here: even "From" added this way lands in headers, at the back.
void sip_message::add_header(const str& name, const str& value) { headers.push_back(sip_header{name, value}); }

// Compacts in place and keeps the order of the remaining headers; a header whose name matches
// either the full or the compact name goes.
void sip_message::remove_header(const str& name, const str& compact)
{
    size_t kept = 0;
    for (size_t i = 0; i < headers.size(); i++) {
        if (name_matches(headers[i].name, name, compact)) continue;
        if (kept != i) headers[kept] = std::move(headers[i]);
        kept++;
    }
    headers.resize(kept);
}

// The new value moves to the back of the list, behind every other header.
void sip_message::replace_header(const str& name, const str& compact, const str& value)
{
    remove_header(name, compact);
    add_header(name, value);
}

// Returns the first match; absent and empty values both give the empty text.
str sip_message::header(const str& name, const str& compact) const
{
    for (const auto& h : headers) {
        if (name_matches(h.name, name, compact)) return h.value;
    }
    return str();
}

// The words are found in one pass with the rules of str::word: leading
// separators skipped, a run of separators one gap, a word ending at a
// separator, CR or LF, and the next word starting after the next run of
// separators.
std::vector<str> sip_message::header_values(const str& name, const str& compact, bool split, char sep) const
{
    std::vector<str> values;
    for (const auto& h : headers) {
        if (!name_matches(h.name, name, compact)) continue;
        if (!split) {
            values.push_back(h.value);
            continue;
        }
        // Worked example with sep ' ' and value "a  b": words "a" and "b". With sep ',' and "a, b"
        // the second word is " b", because only sep bytes are skipped.
        const char* p = h.value.bytes();
        int n = h.value.length();
        int i = 0;
        while (i < n && p[i] == sep) i++;
        while (i < n) {
            int e = i;
            while (e < n && p[e] != sep && p[e] != '\r' && p[e] != '\n') e++;
            // A word that would start at CR or LF ends this header's words.
            if (e == i) break;
            values.push_back(h.value.mid(i, e - i));
            // Moves past the rest of the word to the next sep; text after a CR or LF with no sep
            // later is skipped, so "a\r\nb" gives only "a".
            i++;
            while (i < n && p[i] != sep) i++;
            while (i < n && p[i] == sep) i++;
        }
    }
    return values;
}

// Splits the whole value, appending to what list already holds.
void parse_via_list(std::vector<str>& list, const str& value) { split_via_items(list, value, 0, value.length()); }

// Same rules as a Contact or Route line: appended, empty items skipped.
void parse_name_addr_list(std::vector<name_addr>& list, const str& value)
{
    split_name_addr_items(list, value, 0, value.length());
}

}  // namespace kovo
