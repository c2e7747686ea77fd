// sip_serializer.cpp: sip_message::to_text, the text of a message for one
// send (see sip_message.h). Header order: start line, Via, Route,
// Record-Route, Path, From, To, Call-ID, CSeq, Max-Forwards (requests),
// Contact, the other headers in stored order, Expires, Content-Type,
// Content-Length, then the body. Several bodies go out as multipart/mixed
// with a Content-Type per part. Called by the transaction layer for every
// transmission and retransmission, and by the receive path for its quick
// answers, on the SIP threads under srv_run_mutex.
#include <cstring>

#include "address_placeholder.h"
#include "constants.h"
#include "sip_message.h"

namespace kovo {

namespace {

PBX_STR_CONSTANT(c_crypto_attribute, "a=crypto");
PBX_STR_CONSTANT(c_text_plain_type, "text/plain");
PBX_STR_CONSTANT(c_boundary_base, "kovo-part-boundary");

// Lets out grow to n bytes without moving; out must be empty.
void reserve(str& out, int n)
{
    out.writable(n);
    out.end = out.start;
}

// Turns every CR and LF that out received from offset from on into a
// blank, so no value can end its header line and start another.
void neutralise_breaks(str& out, int from)
{
    int n = out.length();
    if (from >= n) return;
    char* p = out.buffer->data() + out.start;
    for (int i = from; i < n; i++) {
        if (p[i] == '\r' || p[i] == '\n') p[i] = ' ';
    }
}

void append_value(str& out, const str& value)
{
    int from = out.length();
    out += value;
    neutralise_breaks(out, from);
}

void append_expanded_value(str& out, placeholder_expander& expander, const str& value)
{
    int from = out.length();
    expander.append_expanded(out, value);
    neutralise_breaks(out, from);
}

// "name: value\r\n" with the value's breaks neutralised.
void append_line(str& out, const char* name, const str& value)
{
    out += name;
    append_value(out, value);
    out.append("\r\n", 2);
}

void append_expanded_line(str& out, placeholder_expander& expander, const char* name, const str& value)
{
    out += name;
    append_expanded_value(out, expander, value);
    out.append("\r\n", 2);
}

void append_decimal(str& out, long long value)
{
    char digits[24];
    int n = 0;
    bool negative = value < 0;
    unsigned long long v = negative ? 0ull - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v > 0);
    if (negative) out += '-';
    while (n > 0) out += digits[--n];
}

bool contains_bytes(const str& text, const str& needle)
{
    return memmem(text.bytes(), static_cast<size_t>(text.length()), needle.bytes(),
                  static_cast<size_t>(needle.length())) != nullptr;
}

// The SDP text without its a=crypto attribute lines (a line whose first
// word before ':' is exactly "a=crypto"), other lines kept with their breaks.
str without_crypto_lines(const str& sdp)
{
    if (!contains_bytes(sdp, c_crypto_attribute)) return sdp;
    const char* p = sdp.bytes();
    int n = sdp.length();
    str out;
    reserve(out, n);
    int kept_from = 0;   // start of the run of kept lines not yet copied
    int pos = 0;
    while (pos < n) {
        int end = pos;
        while (end < n && p[end] != '\r' && p[end] != '\n') end++;
        int next = end;
        if (next < n) {
            char other = p[next] == '\r' ? '\n' : '\r';
            next++;
            if (next < n && p[next] == other) next++;
        }
        int colon = pos;
        while (colon < end && p[colon] != ':') colon++;
        bool crypto = colon - pos == c_crypto_attribute.length() &&
                      memcmp(p + pos, c_crypto_attribute.bytes(), static_cast<size_t>(colon - pos)) == 0;
        if (crypto) {
            out.append(p + kept_from, pos - kept_from);
            kept_from = next;
        }
        pos = next;
    }
    out.append(p + kept_from, n - kept_from);
    return out;
}

bool any_body_contains(const sip_message& msg, const str& needle)
{
    for (const auto& body : msg.sdp_bodies) {
        if (contains_bytes(body, needle)) return true;
    }
    for (const auto& body : msg.text_bodies) {
        if (contains_bytes(body, needle)) return true;
    }
    return false;
}

// A boundary that no body holds: the base, then the base with a counter.
str make_boundary(const sip_message& msg)
{
    str boundary = c_boundary_base;
    for (int i = 1; any_body_contains(msg, boundary); i++) boundary = str::format("%s-%d", &c_boundary_base, i);
    return boundary;
}

// The type of text body i in a multipart body.
str text_body_type(const sip_message& msg, size_t i)
{
    if (i < msg.text_body_types.size() && !msg.text_body_types[i].is_empty()) return msg.text_body_types[i];
    str main_type = msg.content_type.word(0, ';').word(0, '/').trim(str::lws);
    if (!msg.content_type.is_empty() && !main_type.equals_nocase(c_multipart)) return msg.content_type;
    return c_text_plain_type;
}

void append_part_start(str& body, const str& boundary, const str& type)
{
    body.append("--", 2);
    body += boundary;
    body += "\r\nContent-Type: ";
    append_value(body, type);
    body.append("\r\n\r\n", 4);
}

}  // namespace

str sip_message::to_text(const str& destination, const sip_transport& send_transport) const
{
    bool compact = is_short_header_enabled();
    placeholder_expander expander(destination, send_transport, socket_key);
    bool keep_crypto = !is_request || send_transport.type == sip_transport::tls;

    // The body first: its length goes into the headers.
    str body;
    str body_type = content_type;
    size_t body_count = sdp_bodies.size() + text_bodies.size();
    int body_estimate = 0;
    for (const auto& b : sdp_bodies) body_estimate += b.length() + 64;
    for (const auto& b : text_bodies) body_estimate += b.length() + 64;
    if (body_count > 1 || !sdp_bodies.empty()) reserve(body, body_estimate + 128);
    if (body_count == 1) {
        if (!sdp_bodies.empty()) expander.append_expanded(body, keep_crypto ? sdp_bodies[0] : without_crypto_lines(sdp_bodies[0]));
        else body = text_bodies[0];
    } else if (body_count > 1) {
        str boundary = make_boundary(*this);
        body_type = str::format("multipart/mixed;boundary=%s", &boundary);
        for (const auto& sdp : sdp_bodies) {
            append_part_start(body, boundary, c_application_sdp);
            expander.append_expanded(body, keep_crypto ? sdp : without_crypto_lines(sdp));
            body.append("\r\n", 2);
        }
        for (size_t i = 0; i < text_bodies.size(); i++) {
            append_part_start(body, boundary, text_body_type(*this, i));
            body += text_bodies[i];
            body.append("\r\n", 2);
        }
        body.append("--", 2);
        body += boundary;
        body.append("--\r\n", 4);
    }

    str out;
    reserve(out, raw.length() + body.length() + 512);
    if (is_request) {
        append_value(out, method);
        out += ' ';
        append_expanded_value(out, expander, request_uri.to_text());
        out.append(" SIP/2.0\r\n", 10);
    } else {
        out.append("SIP/2.0 ", 8);
        append_decimal(out, status);
        out += ' ';
        append_value(out, reason);
        out.append("\r\n", 2);
    }
    for (const auto& v : via) append_expanded_line(out, expander, compact ? "v: " : "Via: ", v);
    for (const auto& r : route) append_expanded_line(out, expander, "Route: ", r.print());
    for (const auto& r : record_route) append_expanded_line(out, expander, "Record-Route: ", r.print());
    for (const auto& r : path) append_expanded_line(out, expander, "Path: ", r.print());
    append_line(out, compact ? "f: " : "From: ", from.print());
    append_line(out, compact ? "t: " : "To: ", to.print());
    append_line(out, compact ? "i: " : "Call-ID: ", call_id);
    out += "CSeq: ";
    append_decimal(out, cseq);
    out += ' ';
    append_value(out, cseq_method);
    out.append("\r\n", 2);
    if (is_request) {
        out += "Max-Forwards: ";
        append_decimal(out, max_forwards);
        out.append("\r\n", 2);
    }
    for (const auto& c : contact) append_expanded_line(out, expander, compact ? "m: " : "Contact: ", c.print());
    for (const auto& h : headers) {
        if (h.name.is_empty()) continue;   // a line without a name would be no header
        append_value(out, h.name);
        out.append(": ", 2);
        append_expanded_value(out, expander, h.value);
        out.append("\r\n", 2);
    }
    if (!expires.is_empty()) append_line(out, "Expires: ", expires);
    if (!body_type.is_empty()) append_line(out, compact ? "c: " : "Content-Type: ", body_type);
    out += compact ? "l: " : "Content-Length: ";
    append_decimal(out, body.length());
    out.append("\r\n\r\n", 4);
    out += body;
    return out;
}

}  // namespace kovo
