// Cost of parsing and of writing a SIP message on one core: a typical
// INVITE with SDP (about 1 KB) and a REGISTER. Parsing includes reading
// From, To and the Contact (they parse lazily); writing fills in the
// address placeholders of Via, Contact and SDP from a fixed local address.
// Goals: parse under 5 us and write under 3 us per message.
//   build/bench/sip_message_bench --benchmark_min_time=0.5
#include <benchmark/benchmark.h>

#include <cstring>

#include "address_placeholder.h"
#include "sip_message.h"

using namespace kovo;

namespace {

const char* invite_text =
    "INVITE sip:201@pbx.example.com;user=phone SIP/2.0\r\n"
    "Via: SIP/2.0/UDP 192.0.2.41:5060;branch=z9hG4bK-524287-1---4d2b2a7f3e8c1a90;rport\r\n"
    "Max-Forwards: 70\r\n"
    "Contact: <sip:200@192.0.2.41:5060;transport=udp>;+sip.instance=\"<urn:uuid:00000000-0000-1000-8000-0004f2a1b2c3>\"\r\n"
    "To: <sip:201@pbx.example.com;user=phone>\r\n"
    "From: \"Reception Desk\" <sip:200@pbx.example.com>;tag=8f3a21c7\r\n"
    "Call-ID: 5b0c1e2d9a7f4c3b8e6d1f0a2b3c4d5e@192.0.2.41\r\n"
    "CSeq: 2 INVITE\r\n"
    "Allow: INVITE, ACK, CANCEL, BYE, NOTIFY, REFER, MESSAGE, OPTIONS, INFO, SUBSCRIBE, UPDATE, PRACK\r\n"
    "Content-Type: application/sdp\r\n"
    "Proxy-Authorization: Digest username=\"200\",realm=\"pbx.example.com\",nonce=\"4f2a9c1d\","
    "uri=\"sip:201@pbx.example.com;user=phone\",response=\"0c5f1e3a9b7d2c4e6f8a0b1c2d3e4f5a\",algorithm=MD5\r\n"
    "Supported: replaces, 100rel, timer, norefersub\r\n"
    "User-Agent: Desk Phone 5.2.1\r\n"
    "Allow-Events: presence, kpml, talk, hold, conference, refer, check-sync\r\n"
    "Content-Length: 419\r\n"
    "\r\n"
    "v=0\r\n"
    "o=- 20518 0 IN IP4 192.0.2.41\r\n"
    "s=SDP data\r\n"
    "c=IN IP4 192.0.2.41\r\n"
    "t=0 0\r\n"
    "m=audio 11780 RTP/AVP 0 8 9 18 101\r\n"
    "a=rtpmap:0 PCMU/8000\r\n"
    "a=rtpmap:8 PCMA/8000\r\n"
    "a=rtpmap:9 G722/8000\r\n"
    "a=rtpmap:18 G729/8000\r\n"
    "a=fmtp:18 annexb=no\r\n"
    "a=ptime:20\r\n"
    "a=sendrecv\r\n"
    "a=rtpmap:101 telephone-event/8000\r\n"
    "a=fmtp:101 0-15\r\n"
    "a=rtcp-xr:rcvr-rtt=all voip-metrics\r\n"
    "a=crypto:1 AES_CM_128_HMAC_SHA1_80 inline:WVNfX19zZW1jdGwgKCkgewkyMjA7fQp9CnVubGVz\r\n";

// The REGISTER has no body, so write_register passes empty search texts and rewrites only Via and
// Contact.
const char* register_text =
    "REGISTER sip:pbx.example.com SIP/2.0\r\n"
    "Via: SIP/2.0/UDP 192.0.2.41:5060;branch=z9hG4bK-524287-1---a1b2c3d4e5f60718;rport\r\n"
    "Max-Forwards: 70\r\n"
    "Contact: <sip:200@192.0.2.41:5060;transport=udp>;expires=3600;+sip.instance=\"<urn:uuid:00000000-0000-1000-8000-0004f2a1b2c3>\";reg-id=1\r\n"
    "To: <sip:200@pbx.example.com>\r\n"
    "From: <sip:200@pbx.example.com>;tag=77e1a0b2\r\n"
    "Call-ID: 9d8c7b6a5f4e3d2c1b0a@192.0.2.41\r\n"
    "CSeq: 14 REGISTER\r\n"
    "Expires: 3600\r\n"
    "Supported: path, outbound, gruu\r\n"
    "User-Agent: Desk Phone 5.2.1\r\n"
    "Content-Length: 0\r\n"
    "\r\n";

// Installed as the local address source while write_message runs, so every placeholder resolves to
// one fixed answer. No sockets or settings are consulted. All three arguments are ignored, so any
// destination or transport gets the same address.
transport_address bench_local_address(const str&, const sip_transport&, const str&)
{
    // A four-byte address with port 5060.
    return transport_address(str("\xC0\x00\x02\x0A", 4), 5060);
}

const str destination("\xC0\x00\x02\x29", 4);   // 192.0.2.41

// Each iteration builds a fresh sip_message from the same text, then reads the From tag, the To
// host and every Contact's user so the lazily parsed headers are parsed too. DoNotOptimize keeps
// the lengths alive, so the compiler cannot drop these reads.
void parse_message(benchmark::State& state, const char* text)
{
    // Built once outside the timed loop, so copying the C text is not counted as parse cost.
    str raw(text);
    for (auto _ : state) {
        sip_message msg(raw);
        benchmark::DoNotOptimize(msg.from.get_tag().length());
        benchmark::DoNotOptimize(msg.to.get_uri().get_host().length());
        for (const auto& c : msg.contact) benchmark::DoNotOptimize(c.get_uri().get_user().length());
    }
    // Throughput is iterations times the raw length. For example, 1,000 iterations over an L-byte
    // message report 1,000·L bytes.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * raw.length());
}

// What the sender does for every transmission: the message it keeps, with
// placeholders in Via and Contact (and the SDP the call leg wrote).
void write_message(benchmark::State& state, const char* text, const char* sdp_from, const char* sdp_to)
{
    // This must be in place before to_text fills in the placeholders. It is reset to nullptr at
    // the end so later benchmarks in the same process do not inherit the fixed address.
    set_local_sip_address_source(bench_local_address);
    sip_message msg{str(text)};
    // The first Via and Contact are overwritten with placeholder text, so every to_text call has
    // to substitute {x-pre-adr}, {x-pre-port} and {x-pre-trans}. Both test messages carry exactly
    // one of each header.
    msg.via[0] = str("SIP/2.0/UDP {x-pre-adr}:{x-pre-port};branch=z9hG4bK-4d2b2a7f3e8c1a90f00d;rport");
    msg.contact[0] = str("<sip:200@{x-pre-adr}:{x-pre-port};transport={x-pre-trans}>;+sip.instance=\"<urn:x>\"");
    if (!msg.sdp_bodies.empty()) {
        str sdp = msg.sdp_bodies[0];
        int at = sdp.find(str(sdp_from));
        msg.sdp_bodies[0] = sdp.left(at) + str(sdp_to) + sdp.mid(at + static_cast<int>(strlen(sdp_from)));
    }
    // Reading the tags here parses From and To before timing starts, so that cost does not fall
    // into the first measured iteration.
    msg.from.get_tag();
    msg.to.get_tag();
    // Bytes are summed from each output rather than multiplied out, because the written length
    // depends on the substituted address.
    int64_t bytes = 0;
    for (auto _ : state) {
        // The destination and transport reach bench_local_address, which ignores them.
        str out = msg.to_text(destination, sip_transport(sip_transport::udp));
        bytes += out.length();
        benchmark::DoNotOptimize(out.buffer);
    }
    state.SetBytesProcessed(bytes);
    set_local_sip_address_source(nullptr);
}

void parse_invite(benchmark::State& state) { parse_message(state, invite_text); }
void parse_register(benchmark::State& state) { parse_message(state, register_text); }
void write_invite(benchmark::State& state)
{
    // The SDP connection line gets its own placeholders, so the body is rewritten on each write as
    // well.
    write_message(state, invite_text, "c=IN IP4 192.0.2.41", "c=IN {x-pre-ipv} {x-pre-adrs}");
}
void write_register(benchmark::State& state) { write_message(state, register_text, "", ""); }

}  // namespace

BENCHMARK(parse_invite);
BENCHMARK(write_invite);
BENCHMARK(parse_register);
BENCHMARK(write_register);
