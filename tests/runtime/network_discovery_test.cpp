// Network discovery from fixture host files (never the host's own set-up):
// interface MACs and their filter, DNS servers with duplicates, host names
// and the fall-back list, the search domain, neighbour MACs from the ARP
// table; the routing list and the local-address cache, which must stay
// bounded however many destinations are seen, and the kernel's answer for
// loopback and for a destination it refuses.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "host_fake.h"
#include "encoding.h"
#include "ip_address.h"
#include "mutex.h"
#include "network_discovery.h"
#include "start_threads.h"
#include "support/test_support.h"

using namespace kovo;
using kovo_test::to_std;

namespace {

str ip(const char* text) { return parse_ip_address(str(text)); }

std::vector<std::string> dns_texts()
{
    std::vector<std::string> out;
    for (const str& server : get_dns_servers()) out.push_back(to_std(format_ip_address(server, false)));
    return out;
}

const char* const proc_net_dev =
    "Inter-|   Receive                                                |  Transmit\n"
    " face |bytes    packets errs drop fifo frame compressed multicast|bytes    packets errs drop fifo colls carrier compressed\n"
    "    lo: 1200 10 0 0 0 0 0 0 1200 10 0 0 0 0 0 0\n"
    "  eth0: 5000 40 0 0 0 0 0 0 3000 30 0 0 0 0 0 0\n"
    "  eth1: 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"
    " wlan0: 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"
    " bond0: 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"
    " vnet2: 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"
    "  gone: 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"
    " averyveryverylongname0: 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n";

// The hardware addresses of the fixture's interfaces.
str fixture_mac(const str& name)
{
    static const std::map<std::string, std::string> macs = {
        {"lo", "000000000000"},   {"eth0", "001122334455"}, {"eth1", "001a1b000001"},
        {"wlan0", "aabbccddeeff"}, {"bond0", "001122334455"}, {"vnet2", "002a2b000002"},
        {"averyveryverylongname0", "020000000001"},
    };
    auto found = macs.find(to_std(name));
    return found == macs.end() ? str() : hex_to_bytes(str(found->second.c_str()));
}

// Each test reads its host files from a fresh fixture directory.
class network_discovery : public ::testing::Test {
protected:
    std::string root;

    void SetUp() override
    {
        char tmpl[] = "/tmp/kovo_network_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root = tmpl;
        std::filesystem::create_directories(root + "/proc/net");
        std::filesystem::create_directories(root + "/etc");
        kovo_test::set_fake_host_root(str(root.c_str()));
        load_routing_list(str());
        clear_local_address_cache();
    }
    void TearDown() override
    {
        kovo_test::set_fake_host_root(str());
        set_interface_mac_reader(nullptr);
        load_routing_list(str());
        clear_local_address_cache();
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    void put(const std::string& path, const std::string& content)
    {
        std::ofstream(root + path, std::ios::binary) << content;
    }
};

}  // namespace

TEST_F(network_discovery, interface_macs)
{
    put("/proc/net/dev", proc_net_dev);
    set_interface_mac_reader(fixture_mac);
    discover_network(str(), true, true);
    // Zero, 00 1A 1B and 00 2A 2B MACs, unknown interfaces and names too long
    // for an interface request are left out; bond0 repeats eth0.
    EXPECT_EQ(to_std(local_mac_list()), "001122334455 AABBCCDDEEFF");

    // The kernel's own answer: loopback has an all-zero MAC, and an interface
    // that does not exist cannot be asked.
    put("/proc/net/dev", "Inter-|\n face |\n    lo: 1 2 3\n nosuch0: 1 2 3\n");
    set_interface_mac_reader(nullptr);
    discover_network(str(), true, true);
    EXPECT_EQ(to_std(local_mac_list()), "");
}

TEST_F(network_discovery, valid_macs)
{
    struct { const char* mac; bool valid; } cases[] = {
        {"001122334455", true}, {"000000000001", false}, {"001a1b000000", false}, {"002a2b000000", false},
        {"001a1c000000", true}, {"020000000000", true}, {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mac);
        EXPECT_EQ(is_valid_mac(hex_to_bytes(str(c.mac))), c.valid);
    }
}

TEST_F(network_discovery, dns_servers_and_search_domain)
{
    put("/etc/resolv.conf",
        "# generated\n"
        "search example.org\n"
        "nameserver 192.0.2.53\n"
        "nameserver dns.example.com\n"
        "nameserver 2001:db8::53\n"
        "nameserver 192.0.2.53\n"
        "nameserver\n"
        "nameserver  \n"
        "nameservers 192.0.2.99\n"
        "options ndots:2\r\n"
        "search corp.example\r\n");
    discover_network(str(), true, true);
    EXPECT_EQ(dns_texts(), (std::vector<std::string>{"192.0.2.53", "2001:db8::53"}));
    EXPECT_EQ(to_std(get_dns_search()), "corp.example");
}

TEST_F(network_discovery, fallback_dns_servers)
{
    const std::vector<std::string> v6 = {"fec0:0:0:ffff::1", "fec0:0:0:ffff::2", "fec0:0:0:ffff::3"};
    struct { const char* resolv; bool ipv4, ipv6; std::vector<std::string> expected; } cases[] = {
        {nullptr, true, true, {v6[0], v6[1], v6[2], "127.0.0.1"}},
        {"nameserver ns1.example.net\nsearch x\n", true, true, {v6[0], v6[1], v6[2], "127.0.0.1"}},
        {"", true, false, {"127.0.0.1"}},
        {"", false, true, v6},
        {"", false, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.resolv ? c.resolv : "(no file)");
        std::filesystem::remove(root + "/etc/resolv.conf");
        if (c.resolv) put("/etc/resolv.conf", c.resolv);
        discover_network(str(), c.ipv4, c.ipv6);
        EXPECT_EQ(dns_texts(), c.expected);
    }
    EXPECT_EQ(to_std(get_dns_search()), "");
}

TEST_F(network_discovery, mac_from_arp)
{
    struct { const char* ip; const char* mac; } cases[] = {
        {"192.0.2.10", "001122AABBCC"}, {"192.0.2.11", "000000000000"},
        {"192.0.2.12", "000102030405"},   // the short hardware field is passed over
        {"192.0.2.1", ""}, {"192.0.2.13", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ip);
        EXPECT_EQ(to_std(mac_from_arp(ip(c.ip))), "");   // no table yet
    }
    put("/proc/net/arp",
        "IP address       HW type     Flags       HW address            Mask     Device\n"
        "192.0.2.10       0x1         0x2         00:11:22:aa:bb:cc     *        eth0\n"
        "192.0.2.11       0x1         0x0         00:00:00:00:00:00     *        eth0\n"
        "192.0.2.12       0x1         0x2         0:1:2:3:4:5           *        eth0\n"
        "192.0.2.12       0x1         0x2         00:01:02:03:04:05     *        eth1\n"
        "192.0.2.13\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ip);
        EXPECT_EQ(to_std(mac_from_arp(ip(c.ip))), c.mac);
    }
}

TEST_F(network_discovery, routing_list_and_cache)
{
    load_routing_list(str("10.0.0.0/255.0.0.0/10.0.0.5 192.168.1.0/255.255.255.0/192.168.1.10 "
                          "172.16.0.0/255.240.0.0/0.0.0.0 2001:db8::/ffff:ffff::/2001:db8::1"));
    str fallback = ip("192.0.2.200");
    struct { const char* destination; const char* routed; int cache_size; } cases[] = {
        {"10.9.8.7", "10.0.0.5", 1},
        {"192.168.1.77", "192.168.1.10", 2},
        {"192.168.2.77", "192.0.2.200", 2},   // no entry: the fallback, nothing cached
        {"172.16.1.1", "192.0.2.200", 2},     // an entry with an all-zero address is dropped
        {"2001:db8:5::1", "2001:db8::1", 3},
        {"0.0.0.0", "192.0.2.200", 3},
        {"::", "192.0.2.200", 3},
        {"", "192.0.2.200", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.destination);
        str destination = *c.destination ? ip(c.destination) : str();
        EXPECT_EQ(to_std(format_ip_address(routed_local_address(destination, fallback), false)), c.routed);
        EXPECT_EQ(ip_adr_cache_size(), c.cache_size);
    }
    // local_address_for takes the routed answer without asking the kernel.
    EXPECT_EQ(to_std(format_ip_address(local_address_for(ip("10.1.1.1")), false)), "10.0.0.5");
    // A cached answer outlives a change of the routing list until the cache is cleared.
    load_routing_list(str());
    EXPECT_EQ(to_std(format_ip_address(routed_local_address(ip("10.9.8.7"), fallback), false)), "10.0.0.5");
    clear_local_address_cache();
    EXPECT_EQ(ip_adr_cache_size(), 0);
    EXPECT_EQ(to_std(format_ip_address(routed_local_address(ip("10.9.8.7"), fallback), false)), "192.0.2.200");
}

TEST_F(network_discovery, cache_is_bounded)
{
    load_routing_list(str("0.0.0.0/0.0.0.0/10.0.0.5"));
    str fallback;
    for (int i = 0; i < ip_adr_cache_limit; i++)
        routed_local_address(uint_to_bytes(0x0A000000u + static_cast<unsigned>(i), 4), fallback);
    EXPECT_EQ(ip_adr_cache_size(), ip_adr_cache_limit);
    routed_local_address(uint_to_bytes(0x0A000000u, 4), fallback);   // already there
    EXPECT_EQ(ip_adr_cache_size(), ip_adr_cache_limit);
    routed_local_address(uint_to_bytes(0x0B000000u, 4), fallback);   // one more empties it first
    EXPECT_EQ(ip_adr_cache_size(), 1);
}

TEST_F(network_discovery, kernel_choice)
{
    str loopback = ip("127.0.0.1");
    EXPECT_EQ(to_std(format_ip_address(local_address_for(loopback), false)), "127.0.0.1");
    EXPECT_EQ(ip_adr_cache_size(), 1);
    EXPECT_EQ(to_std(format_ip_address(routed_local_address(loopback, str()), false)), "127.0.0.1");
    // connect() to the broadcast address is refused (no SO_BROADCAST): an
    // empty answer, and nothing cached, so the next call asks again.
    EXPECT_TRUE(local_address_for(ip("255.255.255.255")).is_empty());
    EXPECT_EQ(ip_adr_cache_size(), 1);

    int probe = socket(AF_INET6, SOCK_DGRAM, 0);
    sockaddr_in6 any6 = {};
    any6.sin6_family = AF_INET6;
    any6.sin6_addr = in6addr_loopback;
    bool has_ipv6_loopback = probe >= 0 && bind(probe, reinterpret_cast<sockaddr*>(&any6), sizeof any6) == 0;
    if (probe >= 0) close(probe);
    if (has_ipv6_loopback) {
        EXPECT_EQ(to_std(format_ip_address(local_address_for(ip("::1")), false)), "::1");
        EXPECT_EQ(ip_adr_cache_size(), 2);
    }
}

// With real locks, discovery and lookups from several threads at once; a
// nested or unbalanced lock would write an ALERT line into the log file.
TEST_F(network_discovery, concurrent_lookups)
{
    leave_single_threaded_phase();
    log_file = tmpfile();
    ASSERT_NE(log_file, nullptr);
    put("/proc/net/dev", proc_net_dev);
    put("/etc/resolv.conf", "nameserver 192.0.2.53\n");
    set_interface_mac_reader(fixture_mac);
    discover_network(str("10.0.0.0/255.0.0.0/10.0.0.5"), true, true);
    EXPECT_EQ(dns_texts(), std::vector<std::string>{"192.0.2.53"});
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; t++) {
        threads.emplace_back([t] {
            for (int i = 0; i < 500; i++) {
                str routed = local_address_for(uint_to_bytes(0x0A000000u + static_cast<unsigned>(i % 50), 4));
                EXPECT_EQ(to_std(format_ip_address(routed, false)), "10.0.0.5");
                EXPECT_EQ(to_std(format_ip_address(local_address_for(ip("127.0.0.1")), false)), "127.0.0.1");
                if (t == 0 && i % 100 == 0) clear_local_address_cache();
                EXPECT_LE(ip_adr_cache_size(), 51);
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(to_std(local_mac_list()), "001122334455 AABBCCDDEEFF");
    fflush(log_file);
    EXPECT_EQ(ftell(log_file), 0L);
    FILE* alerts = log_file;
    log_file = nullptr;
    fclose(alerts);
}
