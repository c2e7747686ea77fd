// network_discovery.h: what the process knows about the host's network: the
// MAC addresses of its interfaces, the DNS servers and search domain, the
// administrator's routing list, and the local address to write into
// messages towards a destination, kept in a bounded cache. Start-up calls
// discover_network once; the DNS client, SIP transport, provisioning, web
// server, SNTP server and time-zone template values read the results.
//
// Threads: any thread. mutex_ip guards the state; discover_network holds it
// throughout, local_address_for releases it while it asks the kernel. The
// host files are read under host_file_root, which tests point at fixtures.
#pragma once

#include <list>

#include "mutex.h"
#include "str.h"

namespace kovo {

extern mutex mutex_ip;

// At most this many destinations are cached; a new one beyond the bound
// empties the cache first, so spoofed sources cannot grow it without limit.
constexpr int ip_adr_cache_limit = 4096;

// The hardware address of an interface, 6 bytes, or str::null when the
// interface cannot be asked. The default asks the kernel (SIOCGIFHWADDR);
// tests install a table.
using interface_mac_reader = str (*)(const str& interface_name);
void set_interface_mac_reader(interface_mac_reader reader);   // null restores the default

// Start-up discovery: rebuilds the routing list from routing_text (setting
// ip_routing_list), the MAC set from the interfaces in /proc/net/dev, and
// the DNS servers and search domain from /etc/resolv.conf. Without a usable
// "nameserver" line the DNS servers become FEC0:0:0:FFFF::1 to ::3 when
// use_ipv6 is set, then 127.0.0.1 when use_ipv4 is set. Takes mutex_ip.
void discover_network(const str& routing_text, bool use_ipv4, bool use_ipv6);

// Rebuilds the routing list from entries "network/mask/address" separated
// by blanks (masks written as addresses); entries whose address is all
// zeros are dropped. Takes mutex_ip.
void load_routing_list(const str& routing_text);

// The local address towards destination: from the cache, else from the
// first routing entry whose network holds it, else the kernel's choice for
// a UDP socket connected to it (port 5060, nothing sent). Non-empty answers
// are cached; empty when the kernel cannot route there. Takes mutex_ip.
str local_address_for(const str& destination);

// As local_address_for, but never asks the kernel: fallback when neither the
// cache nor the routing list knows destination, and at once for an empty or
// all-zero destination. Takes mutex_ip.
str routed_local_address(const str& destination, const str& fallback);

void clear_local_address_cache();
int ip_adr_cache_size();

std::list<str> get_dns_servers();
str get_dns_search();
// Appends ip to the DNS servers unless it is there. The caller holds mutex_ip.
void add_dns_server(const str& ip);

// The MAC address of a neighbour from /proc/net/arp as 12 upper-case hex
// digits ("001122AABBCC"); str::null when it is not listed.
str mac_from_arp(const str& ip);

// The host's MAC addresses in set order, each as 12 upper-case hex digits,
// separated by blanks; empty when none is known.
str local_mac_list();

// False for MACs that name no real interface: 00 in byte 0 with 00 00,
// 1A 1B or 2A 2B in bytes 1 and 2.
bool is_valid_mac(const str& mac);

}  // namespace kovo
