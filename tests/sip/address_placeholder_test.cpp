// Address placeholders: the value of each name for IPv4 and IPv6
// destinations, where the expansion stops, that it ends when a value holds
// a placeholder itself, the IP replacement list (which entries count, and
// what it changes), and the list's first load racing from several threads.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "address_placeholder.h"
#include "start_threads.h"
#include "support/test_support.h"

using namespace kovo;
using kovo_test::to_std;

namespace {

const str ipv4_destination("\xC6\x33\x64\x01", 4);   // 198.51.100.1
const str ipv6_destination = parse_ip_address(str("2001:db8::1"));

// The server's addresses in these tests: 192.0.2.10 and 2001:db8::10, port
// 5060 for UDP and TCP, 5061 for TLS.
transport_address fake_local_address(const str&, const sip_transport& transport, const str& destination)
{
    str ip = parse_ip_address(str(destination.length() == 16 ? "2001:db8::10" : "192.0.2.10"));
    return transport_address(ip, transport.type == sip_transport::tls ? 5061 : 5060);
}

str fake_web_address(const str&, bool https) { return str(https ? "pbx.example.com:8443" : "pbx.example.com:8080"); }

str media_binding4;   // raw; empty = none
str fake_media_binding(bool ipv6) { return ipv6 ? str() : media_binding4; }

const char* replacement_setting = "";
str fake_replacement_list() { return str(replacement_setting); }

class address_placeholder : public ::testing::Test {
protected:
    void SetUp() override
    {
        set_local_sip_address_source(fake_local_address);
        set_web_address_source(fake_web_address);
        set_media_binding_source(fake_media_binding);
        media_binding4 = str();
        load_ip_replacement_list(str());
    }
    void TearDown() override
    {
        set_local_sip_address_source(nullptr);
        set_web_address_source(nullptr);
        set_media_binding_source(nullptr);
        set_ip_replacement_list_source(nullptr);
        clear_ip_replacement_list();
    }
};

std::string expand(const char* input, bool ipv6, int transport = sip_transport::udp)
{
    return to_std(expand_address_placeholders(str(input), ipv6 ? ipv6_destination : ipv4_destination,
                                            sip_transport(transport), str("key-1")));
}

}  // namespace

TEST_F(address_placeholder, values_and_stops)
{
    struct {
        const char* input;
        bool ipv6;
        int transport;
        const char* expected;
    } cases[] = {
        {"sip:{x-pre-adr}:{x-pre-port}", false, sip_transport::udp, "sip:192.0.2.10:5060"},
        {"sip:{x-pre-adr}:{x-pre-port}", true, sip_transport::udp, "sip:[2001:db8::10]:5060"},
        {"<sip:u@{x-pre-adr}:{x-pre-port};transport={x-pre-trans}>", false, sip_transport::tls,
         "<sip:u@192.0.2.10:5061;transport=tls>"},
        {"c=IN {x-pre-ipv} {x-pre-adrs}", false, sip_transport::udp, "c=IN IP4 192.0.2.10"},
        {"c=IN {x-pre-ipv} {x-pre-adrs}", true, sip_transport::udp, "c=IN IP6 2001:db8::10"},   // no brackets
        {"http://{x-pre-http}/images https://{x-pre-https}/", false, sip_transport::udp,
         "http://pbx.example.com:8080/images https://pbx.example.com:8443/"},
        {"{x-pre-adr some words}", false, sip_transport::udp, "192.0.2.10"},   // only the name counts
        // An unknown name stops the expansion there.
        {"{x-pre-foo} {x-pre-adr}", false, sip_transport::udp, "{x-pre-foo} {x-pre-adr}"},
        {"{x-pre-adr} {x-pre-foo} {x-pre-port}", false, sip_transport::udp, "192.0.2.10 {x-pre-foo} {x-pre-port}"},
        {"{X-PRE-ADR}", false, sip_transport::udp, "{X-PRE-ADR}"},   // names are lower case
        // So does a placeholder that never closes.
        {"a {x-pre-port} {x-pre-adr", false, sip_transport::udp, "a 5060 {x-pre-adr"},
        {"{x-pre-{x-pre-adr}}", false, sip_transport::udp, "{x-pre-{x-pre-adr}}"},
        {"{x-pre-", false, sip_transport::udp, "{x-pre-"},
        {"no placeholder {x-pr }", false, sip_transport::udp, "no placeholder {x-pr }"},
        {"", false, sip_transport::udp, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(expand(c.input, c.ipv6, c.transport), c.expected);
    }
}

TEST_F(address_placeholder, media_binding)
{
    media_binding4 = parse_ip_address(str("203.0.113.5"));
    EXPECT_EQ(expand("{x-pre-adrs} {x-pre-adr}", false), "203.0.113.5 192.0.2.10");
    EXPECT_EQ(expand("{x-pre-adrs}", true), "2001:db8::10");   // no IPv6 binding
    media_binding4 = str(static_cast<unsigned char>(0), 4);     // 0.0.0.0: none
    EXPECT_EQ(expand("{x-pre-adrs}", false), "192.0.2.10");
}

TEST_F(address_placeholder, replacement_list)
{
    struct {
        const char* setting;
        const char* address;
        const char* mapped;
    } cases[] = {
        {"192.0.2.10/pbx.example.com", "192.0.2.10", "pbx.example.com"},
        {"  192.0.2.10 / pbx.example.com  ", "192.0.2.10", "192.0.2.10"},   // " / ": entry "192.0.2.10" alone
        {"192.0.2.10//name", "192.0.2.10", "name"},                          // a run of '/' is one separator
        {"192.0.2.10/a 192.0.2.10/b", "192.0.2.10", "b"},                    // the later entry wins
        {"192.0.2.10/", "192.0.2.10", "192.0.2.10"},                         // no representation
        {"2001:db8::10/v6name", "[2001:db8::10]", "[2001:db8::10]"},         // IPv6 entries ignored
        {"2001:db8::10/v6name", "2001:db8::10", "2001:db8::10"},
        {"host.example.com/name", "host.example.com", "host.example.com"},   // host names ignored
        {"192.0.2.256/x", "192.0.2.256", "192.0.2.256"},
        {"10.0.0.1/a\t10.0.0.2/b\r\n10.0.0.3/c", "10.0.0.3", "c"},
        {"", "192.0.2.10", "192.0.2.10"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        load_ip_replacement_list(str(c.setting));
        EXPECT_EQ(to_std(map_ip_replacement(str(c.address))), c.mapped);
    }

    // Signalling and media addresses show the name, the port stays; an
    // IPv6 destination is not affected.
    load_ip_replacement_list(str("192.0.2.10/pbx.example.com"));
    EXPECT_EQ(expand("SIP/2.0/UDP {x-pre-adr}:{x-pre-port} c=IN IP4 {x-pre-adrs}", false),
              "SIP/2.0/UDP pbx.example.com:5060 c=IN IP4 pbx.example.com");
    EXPECT_EQ(expand("{x-pre-adr}", true), "[2001:db8::10]");
    // A representation that holds a placeholder is written as it is: the
    // expansion does not run again over what it filled in, and ends.
    load_ip_replacement_list(str("192.0.2.10/{x-pre-adr}"));
    EXPECT_EQ(expand("sip:{x-pre-adr}:{x-pre-port}", false), "sip:{x-pre-adr}:5060");
}

// The first use loads the list from its source, once, also when several
// threads of both halves ask at the same moment.
TEST_F(address_placeholder, first_load_from_several_threads)
{
    leave_single_threaded_phase();
    replacement_setting = "192.0.2.10/pbx.example.com 192.0.2.11/other.example.com";
    set_ip_replacement_list_source(fake_replacement_list);
    for (int round = 0; round < 20; round++) {
        clear_ip_replacement_list();
        std::atomic<int> wrong{0};
        std::atomic<bool> go{false};
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; t++) {
            threads.emplace_back([&] {
                while (!go.load()) {
                }
                for (int i = 0; i < 50; i++) {
                    if (to_std(map_ip_replacement(str("192.0.2.11"))) != "other.example.com") wrong++;
                    if (to_std(map_ip_replacement(str("192.0.2.12"))) != "192.0.2.12") wrong++;
                }
            });
        }
        go.store(true);
        for (auto& t : threads) t.join();
        EXPECT_EQ(wrong.load(), 0);
    }
}
