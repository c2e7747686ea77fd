// address_placeholder.cpp: expansion of the "{x-pre-" placeholders for one
// send and the IP replacement list (see address_placeholder.h). Expansion
// runs on the SIP threads under srv_run_mutex; the list is loaded once
// under replacement_mutex, from whichever half asks first.
#include "address_placeholder.h"

#include <atomic>
#include <cstring>
#include <map>

#include "log.h"
#include "mutex.h"
#include "network_discovery.h"
#include "quoting.h"

namespace kovo {

namespace {

PBX_STR_CONSTANT(c_ip4, "IP4");
PBX_STR_CONSTANT(c_ip6, "IP6");
PBX_STR_CONSTANT(c_localhost_name, "localhost");

constexpr char prefix_text[] = "{x-pre-";
// sizeof counts the terminating NUL, hence the minus one: prefix_length is 7.
constexpr int prefix_length = sizeof prefix_text - 1;

// The default reader ignores the socket key and the transport. It returns the local address that
// local_address_for picks for the destination, with port 0.
transport_address default_local_sip_address(const str&, const sip_transport&, const str& destination)
{
    return transport_address(local_address_for(destination), 0);
}

// An empty local address yields the name localhost. The secure flag is ignored, so http and https
// get the same text.
str default_web_address(const str& destination, bool)
{
    str local = local_address_for(destination);
    if (local.is_empty()) return c_localhost_name;
    return format_ip_address(local, true);
}

str no_media_binding(bool) { return str(); }

str no_replacement_list() { return str(); }

// Each source is a function pointer held in an atomic, so a setter on one thread and a reader on
// another never see a torn value. Every setter replaces a null reader with the default.
std::atomic<local_sip_address_reader> local_sip_address_source{default_local_sip_address};
std::atomic<web_address_reader> web_address_source{default_web_address};
std::atomic<media_binding_reader> media_binding_source{no_media_binding};
std::atomic<replacement_list_reader> replacement_list_source{no_replacement_list};

using replacement_map = std::map<str, str>;

// The loaded list; null until the first use. Written once under
// replacement_mutex (or by load_ip_replacement_list before the threads
// run), then only read.
std::atomic<replacement_map*> replacements{nullptr};
mutex replacement_mutex;

// Entries are separated by white space and written as address/representation. An entry is skipped
// when its address fails is_ipv4_text or its representation is empty. A later entry for the same
// address overwrites an earlier one through operator[].
replacement_map* build_replacements(const str& text)
{
    auto* map = new replacement_map;
    str rest = text.trim(str::lws);
    while (!rest.is_empty()) {
        str entry = rest.token(0, str::lws);
        rest = rest.token_rest(1, str::lws).trim(str::lws);
        str address = entry.word(0, '/').trim(str::lws);
        str representation = entry.word(1, '/').trim(str::lws);
        if (!is_ipv4_text(address) || representation.is_empty()) continue;
        (*map)[address] = representation;
        if (log_enabled(1, 5))   // SIP
            log(1, 5, str::format("SIP IP address representation: %s -> %s", &address, &representation), str::null);
    }
    return map;
}

const replacement_map& get_replacements()
{
    // On the fast path a published map is read without the lock; the acquire load pairs with the
    // release store, so the map's contents are seen complete.
    replacement_map* map = replacements.load(std::memory_order_acquire);
    if (map) return *map;
    replacement_mutex.lock();
    // The pointer is loaded again under the lock, so two threads racing on first use build only
    // one map.
    map = replacements.load(std::memory_order_acquire);
    if (!map) {
        map = build_replacements(replacement_list_source.load(std::memory_order_relaxed)());
        replacements.store(map, std::memory_order_release);
    }
    replacement_mutex.unlock();
    return *map;
}

bool is_all_zero(const str& ip)
{
    const char* p = ip.bytes();
    for (int i = 0; i < ip.length(); i++) {
        if (p[i] != 0) return false;
    }
    return true;
}

// This is an exact match: the length must equal strlen(wanted), so the name adrs does not match
// adr on its first three bytes.
bool name_is(const char* name, int length, const char* wanted)
{
    return static_cast<int>(strlen(wanted)) == length && memcmp(name, wanted, static_cast<size_t>(length)) == 0;
}

// Index of the first "{x-pre-" in p[from, n); -1 when none.
int find_prefix(const char* p, int from, int n)
{
    // memchr jumps from one '{' to the next. A brace with fewer than seven bytes after it ends the
    // search, and a '{' that does not start the prefix resumes the search one byte later. Example:
    // in a{b{x-pre-adr}, with n 14, the brace at 1 fails and the one at 3 matches.
    while (from <= n - prefix_length) {
        const void* brace = memchr(p + from, '{', static_cast<size_t>(n - from));
        if (!brace) return -1;
        int i = static_cast<int>(static_cast<const char*>(brace) - p);
        if (i > n - prefix_length) return -1;
        if (memcmp(p + i, prefix_text, prefix_length) == 0) return i;
        from = i + 1;
    }
    return -1;
}

}  // namespace

void set_local_sip_address_source(local_sip_address_reader reader)
{
    local_sip_address_source.store(reader ? reader : default_local_sip_address, std::memory_order_relaxed);
}

void set_web_address_source(web_address_reader reader)
{
    web_address_source.store(reader ? reader : default_web_address, std::memory_order_relaxed);
}

void set_media_binding_source(media_binding_reader reader)
{
    media_binding_source.store(reader ? reader : no_media_binding, std::memory_order_relaxed);
}

void set_ip_replacement_list_source(replacement_list_reader reader)
{
    replacement_list_source.store(reader ? reader : no_replacement_list, std::memory_order_relaxed);
}

str map_ip_replacement(const str& address)
{
    const replacement_map& map = get_replacements();
    if (map.empty()) return address;
    auto it = map.find(address);
    return it == map.end() ? address : it->second;
}

void load_ip_replacement_list(const str& text)
{
    replacement_map* map = build_replacements(text);
    replacement_mutex.lock();
    // The new map is built outside the lock; the old map is swapped out under the lock and deleted
    // after the unlock.
    replacement_map* old = replacements.exchange(map, std::memory_order_acq_rel);
    replacement_mutex.unlock();
    delete old;
}

void clear_ip_replacement_list()
{
    replacement_mutex.lock();
    // After clearing, the next map_ip_replacement rebuilds the map from the registered list
    // reader.
    replacement_map* old = replacements.exchange(nullptr, std::memory_order_acq_rel);
    replacement_mutex.unlock();
    delete old;
}

placeholder_expander::placeholder_expander(const str& destination_ip, const sip_transport& send_transport,
                                           const str& key)
    : destination(destination_ip), transport(send_transport), socket_key(key)
{
}

void placeholder_expander::find_local_address()
{
    // The address and the port come from one reader call, made at most once per expander.
    have_local = true;
    local = local_sip_address_source.load(std::memory_order_relaxed)(socket_key, transport, destination);
    // The formatted address goes through the replacement list, so a configured representation
    // replaces the literal IP in {x-pre-adr}.
    adr = map_ip_replacement(format_ip_address(local.ip, true));
    port = str(local.port, 0);
}

bool placeholder_expander::find_value(const char* name, int length, str& value)
{
    // Every name starts with "x-pre-"; the caller found that much.
    name += 6;
    length -= 6;
    if (name_is(name, length, "adr")) {
        if (!have_local) find_local_address();
        value = adr;
    } else if (name_is(name, length, "port")) {
        if (!have_local) find_local_address();
        value = port;
    } else if (name_is(name, length, "trans")) {
        value = transport.name();
    } else if (name_is(name, length, "ipv")) {
        // A 16-byte destination is IPv6; any other length gives IP4.
        value = destination.length() == 16 ? c_ip6 : c_ip4;
    } else if (name_is(name, length, "adrs")) {
        if (!have_adrs) {
            have_adrs = true;
            // adrs prefers the media binding for the destination's family. A binding that is empty
            // or all zero bytes falls back to the SIP local address, looked up with no socket key.
            str ip = media_binding_source.load(std::memory_order_relaxed)(destination.length() == 16);
            if (ip.is_empty() || is_all_zero(ip))
                ip = local_sip_address_source.load(std::memory_order_relaxed)(str::null, transport, destination).ip;
            adrs = map_ip_replacement(format_ip_address(ip, false));
        }
        value = adrs;
    } else if (name_is(name, length, "http")) {
        // http and https are fetched separately, each at most once per expander.
        if (!have_http) {
            have_http = true;
            http = web_address_source.load(std::memory_order_relaxed)(destination, false);
        }
        value = http;
    } else if (name_is(name, length, "https")) {
        if (!have_https) {
            have_https = true;
            https = web_address_source.load(std::memory_order_relaxed)(destination, true);
        }
        value = https;
    } else {
        return false;
    }
    return true;
}

void placeholder_expander::append_expanded(str& out, const str& text)
{
    // A slice of out itself would move when out grows: hold the bytes.
    str source(text);
    const char* p = source.bytes();
    int n = source.length();
    int done = 0;   // bytes of source already appended
    for (;;) {
        int open = find_prefix(p, done, n);
        if (open < 0) break;
        // The closing brace is searched for from the opening one; without one, the rest is copied
        // as it stands.
        const void* brace = memchr(p + open, '}', static_cast<size_t>(n - open));
        if (!brace) break;
        int close = static_cast<int>(static_cast<const char*>(brace) - p);
        // The name: the first word inside the braces, up to a blank, CR or LF.
        int name_end = open + 1;
        while (name_end < close && p[name_end] != ' ' && p[name_end] != '\r' && p[name_end] != '\n') name_end++;
        str value;
        // Example: with an IPv4 destination, a{x-pre-ipv}b has open 1 and close 11. The name is
        // the nine bytes x-pre-ipv, and find_value strips x-pre- to reach ipv, giving IP4. Then a
        // is appended, IP4 is appended, done becomes 12, and b follows, so the result is aIP4b. An
        // unknown name breaks the loop, and it and everything after it, later placeholders
        // included, are copied unchanged.
        if (!find_value(p + open + 1, name_end - open - 1, value)) break;
        out.append(p + done, open - done);
        out += value;
        p = source.bytes();
        done = close + 1;
    }
    out.append(p + done, n - done);
}

str placeholder_expander::expand(const str& text)
{
    // Text without the prefix is returned as it is, and no reader is called.
    if (find_prefix(text.bytes(), 0, text.length()) < 0) return text;
    str out;
    append_expanded(out, text);
    return out;
}

str expand_address_placeholders(const str& text, const str& destination, const sip_transport& transport,
                                const str& socket_key)
{
    // Each call gets a new expander, so its cached values never outlive one text.
    placeholder_expander expander(destination, transport, socket_key);
    return expander.expand(text);
}

}  // namespace kovo
