// network_discovery.cpp: interface MACs, DNS servers, routing list and the
// local-address cache (see network_discovery.h). The state lives until the
// process ends (it is never destroyed), so a thread still asking for a local
// address at exit finds it intact. mutex_ip guards it; the kernel is asked
// with plain sockets outside the lock.
#include "network_discovery.h"

#include <net/if.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <map>
#include <set>

#include "constants.h"
#include "encoding.h"
#include "file.h"
#include "host.h"
#include "immortal.h"
#include "ip_address.h"
#include "log.h"

namespace kovo {

namespace {

// network is stored already masked, so a lookup only has to compare destination & mask with it.
struct route_entry {
    str network;   // already ANDed with mask
    str mask;
    str address;   // local address towards that network
};

struct network_state {
    std::list<route_entry> routing_list;
    std::set<str> local_macs;              // 6-byte MACs
    std::map<str, str> ip_adr_cache;       // destination -> local address
    std::list<str> dns_servers;            // in the order found, no duplicates
    str dns_search;                        // empty when none was found
};

immortal<network_state> state_storage;   // guarded by mutex_ip
network_state& state = state_storage.value;

// Null selects the kernel reader, which is read fresh on each call so tests can swap the table at
// any time.
std::atomic<interface_mac_reader> mac_reader{nullptr};

constexpr int probe_port = 5060;

const char* const fallback_dns_v6[] = {"FEC0:0:0:FFFF::1", "FEC0:0:0:FFFF::2", "FEC0:0:0:FFFF::3"};

str read_interface_mac_from_kernel(const str& name)
{
    // The datagram socket serves only as a handle for the ioctl; nothing is bound or sent.
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        if (log_enabled(0, 1))   // general
            log(0, 1, str::format("Unable to open device %s:", &name), str::null);
        return str();
    }
    ifreq request;
    memset(&request, 0, sizeof request);
    // The request is zero-filled and callers pass names shorter than IFNAMSIZ, so ifr_name stays
    // NUL-terminated.
    memcpy(request.ifr_name, name.bytes(), static_cast<size_t>(name.length()));
    str mac;
    // If the ioctl fails, mac stays null, which callers treat as an unreadable interface.
    if (ioctl(fd, SIOCGIFHWADDR, &request) == 0) mac = str(request.ifr_hwaddr.sa_data, 6);
    close(fd);
    return mac;
}

str read_interface_mac(const str& name)
{
    interface_mac_reader reader = mac_reader.load(std::memory_order_relaxed);
    return reader ? reader(name) : read_interface_mac_from_kernel(name);
}

// Stores a found local address; a full cache is emptied first. The caller
// holds mutex_ip.
void cache_local_address_nolock(const str& destination, const str& local)
{
    mutex::assert_held(mutex_ip, "cache_local_address_nolock");
    // The cache is emptied only when the key is new, since overwriting an existing destination
    // does not grow the map. At 4096 entries, a new destination leaves the cache with size 1.
    if (static_cast<int>(state.ip_adr_cache.size()) >= ip_adr_cache_limit &&
        state.ip_adr_cache.find(destination) == state.ip_adr_cache.end())
        state.ip_adr_cache.clear();
    state.ip_adr_cache[destination] = local;
}

// The cached or routed local address of destination (storing a routed one),
// or false when neither knows it. The caller holds mutex_ip.
bool find_known_local_address_nolock(const str& destination, str& local)
{
    mutex::assert_held(mutex_ip, "find_known_local_address_nolock");
    auto cached = state.ip_adr_cache.find(destination);
    if (cached != state.ip_adr_cache.end()) {
        local = cached->second;
        return true;
    }
    for (const route_entry& route : state.routing_list) {
        if (route.network.length() != destination.length()) continue;
        if (!route.network.equals(destination & route.mask)) continue;
        local = route.address;
        // The first matching route wins. An empty address still counts as known but is not cached,
        // and the caller gets it without asking the kernel.
        if (!local.is_empty()) cache_local_address_nolock(destination, local);
        return true;
    }
    return false;
}

// The kernel's source address for a UDP socket connected to destination;
// str::null when it cannot route there. Sends nothing.
str probe_local_address(const str& destination)
{
    // The family follows the address length: 16 bytes means IPv6, anything else IPv4.
    bool v6 = destination.length() == 16;
    int fd = socket(v6 ? AF_INET6 : AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return str();
    transport_address target(destination, probe_port);
    sockaddr_storage local;
    socklen_t local_length = sizeof local;
    int rc;
    if (v6) {
        sockaddr_in6 address;
        target.to_sockaddr_in6(address);
        // Connecting a UDP socket only fixes its peer; the kernel chooses the route and source
        // address, which getsockname then reads.
        rc = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    } else {
        sockaddr_in address;
        target.to_sockaddr_in(address);
        rc = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
    // getsockname runs only after a successful connect; any failure gives null once the socket is
    // closed.
    if (rc == 0) rc = getsockname(fd, reinterpret_cast<sockaddr*>(&local), &local_length);
    close(fd);
    if (rc != 0) return str();
    if (v6) return str(&reinterpret_cast<sockaddr_in6*>(&local)->sin6_addr, 16);
    return str(&reinterpret_cast<sockaddr_in*>(&local)->sin_addr, 4);
}

void load_routing_list_nolock(const str& routing_text)
{
    mutex::assert_held(mutex_ip, "load_routing_list_nolock");
    // The old list is dropped first, so empty text leaves no routes.
    state.routing_list.clear();
    str rest = routing_text;
    while (!rest.is_empty()) {
        str entry = rest.word(0, ' ');
        rest = rest.word_rest(1, ' ');
        str network = parse_ip_address(entry.word(0, '/'));
        str mask = parse_ip_address(entry.word(1, '/'));
        str address = parse_ip_address(entry.word(2, '/'));
        if (address.equals(c_0_0_0_0) || address.equals(c_0000000000000000)) continue;
        state.routing_list.push_back({network & mask, mask, address});
    }
}

void read_interfaces_nolock()
{
    mutex::assert_held(mutex_ip, "read_interfaces_nolock");
    str text = read_file(host_path(host_proc_net_dev), true);
    while (!text.is_empty()) {
        str line = text.pop_line();
        // Lines without ':' are skipped, which covers the two column-title lines of /proc/net/dev.
        if (line.word(1, ':').is_empty()) continue;
        str name = line.word(0, ':').trim(str::lws);
        // The kernel never lists a name longer than an interface request holds.
        if (name.is_empty() || name.length() >= IFNAMSIZ) continue;
        str mac = read_interface_mac(name);
        // A reader's null, a wrong length, all zeros (as on loopback) and the reserved prefixes of
        // is_valid_mac all keep an interface out of the set.
        if (mac.length() != 6 || mac.equals(str('\0', 6)) || !is_valid_mac(mac)) continue;
        state.local_macs.insert(mac);
    }
}

void read_resolver_nolock()
{
    mutex::assert_held(mutex_ip, "read_resolver_nolock");
    str text = read_file(host_path(host_resolv_conf), true);
    while (!text.is_empty()) {
        str line = text.pop_line();
        str keyword = line.word(0, ' ');
        if (keyword.equals("nameserver")) {
            str server = line.word(1, ' ');
            // Host names are skipped because only numeric servers are stored; add_dns_server drops
            // repeats and keeps file order.
            if (!server.is_empty() && !is_host_name(server)) add_dns_server(parse_ip_address(server));
        } else if (keyword.equals("search")) {
            // Only the first word after "search" is kept, and a later search line replaces an
            // earlier one.
            state.dns_search = line.word(1, ' ');
        }
    }
}

}  // namespace

mutex mutex_ip;

void set_interface_mac_reader(interface_mac_reader reader) { mac_reader.store(reader, std::memory_order_relaxed); }

void discover_network(const str& routing_text, bool use_ipv4, bool use_ipv6)
{
    // The lock is held for the whole rebuild, including the file reads and ioctls, so readers
    // never see a half-built state. The address cache is not cleared here.
    mutex_ip.lock();
    state.local_macs.clear();
    state.dns_servers.clear();
    state.dns_search = str();
    load_routing_list_nolock(routing_text);
    read_interfaces_nolock();
    read_resolver_nolock();
    // Fallbacks apply only when the resolver file gave no server: the IPv6 addresses first, then
    // loopback.
    if (state.dns_servers.empty()) {
        if (use_ipv6)
            for (const char* server : fallback_dns_v6) add_dns_server(parse_ip_address(str(server)));
        if (use_ipv4) add_dns_server(c_127_0_0_1);
    }
    mutex_ip.unlock();
}

void load_routing_list(const str& routing_text)
{
    mutex_ip.lock();
    load_routing_list_nolock(routing_text);
    mutex_ip.unlock();
}

str local_address_for(const str& destination)
{
    str local;
    mutex_ip.lock();
    // The lock is released before probing, so two threads may probe the same destination at once;
    // both then store, and the map keeps a single entry.
    bool known = find_known_local_address_nolock(destination, local);
    mutex_ip.unlock();
    if (known) return local;

    local = probe_local_address(destination);
    // A failed probe is not cached, so the kernel is asked again on the next call.
    if (local.is_empty()) return local;
    mutex_ip.lock();
    cache_local_address_nolock(destination, local);
    mutex_ip.unlock();
    return local;
}

str routed_local_address(const str& destination, const str& fallback)
{
    // These destinations are answered without taking the lock.
    if (destination.is_empty() || destination.equals(c_0_0_0_0) || destination.equals(c_0000000000000000))
        return fallback;
    str local;
    mutex_ip.lock();
    bool known = find_known_local_address_nolock(destination, local);
    mutex_ip.unlock();
    return known ? local : fallback;
}

void clear_local_address_cache()
{
    mutex_ip.lock();
    state.ip_adr_cache.clear();
    mutex_ip.unlock();
}

int ip_adr_cache_size()
{
    mutex_ip.lock();
    int size = static_cast<int>(state.ip_adr_cache.size());
    mutex_ip.unlock();
    return size;
}

std::list<str> get_dns_servers()
{
    mutex_ip.lock();
    // The list is copied under the lock so the caller can iterate it without holding mutex_ip.
    std::list<str> servers = state.dns_servers;
    mutex_ip.unlock();
    return servers;
}

str get_dns_search()
{
    mutex_ip.lock();
    str search = state.dns_search;
    mutex_ip.unlock();
    return search;
}

void add_dns_server(const str& ip)
{
    mutex::assert_held(mutex_ip, "add_dns_server");
    for (const str& server : state.dns_servers)
        if (server.equals(ip)) return;
    state.dns_servers.push_back(ip);
}

str mac_from_arp(const str& ip)
{
    // The address is formatted as text to compare it with the first column of /proc/net/arp.
    str key = format_ip_address(ip, false);
    str text = read_file(host_path(host_proc_net_arp), true);
    while (!text.is_empty()) {
        str line = text.pop_line();
        if (!line.word(0, ' ').equals(key)) continue;
        str hardware = line.word(3, ' ');
        // A hardware field "aa:bb:cc:dd:ee:ff" is 17 characters long; the loop takes each pair and
        // skips the colons, giving "AABBCCDDEEFF".
        if (hardware.length() != 17) continue;
        str mac;
        for (int i = 0; i < 6; i++) mac += hardware.mid(i * 3, 2);
        return mac.to_upper();
    }
    return str();
}

str local_mac_list()
{
    mutex_ip.lock();
    str list;
    for (const str& mac : state.local_macs) {
        // The blank goes before every entry except the first, so there is no leading or trailing
        // blank.
        if (!list.is_empty()) list.append(' ');
        list += to_hex(mac, true);
    }
    mutex_ip.unlock();
    return list;
}

bool is_valid_mac(const str& mac)
{
    // Only MACs starting with 00 are checked further: 00 1A 1B is rejected, while 00 1A 2B passes.
    if (mac.at(0) != 0) return true;
    int b1 = mac.at(1), b2 = mac.at(2);
    return !((b1 == 0x00 && b2 == 0x00) || (b1 == 0x1A && b2 == 0x1B) || (b1 == 0x2A && b2 == 0x2B));
}

}  // namespace kovo
