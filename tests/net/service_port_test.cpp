// Service ports: the listen-address lists and their entries, web listeners
// opened from the port settings (two addresses give exactly two
// listeners; a bare port one per family, as the lists show), invalid ports replaced with the
// logged text, reopening only when a setting changed, a busy port that
// writes "pbx_startup_err.txt" and ends the process with status 1 (in a
// forked child), the same with check_ports clear, which goes on and falls
// back to the standard ports without looping, the SNMP and TFTP sockets,
// and the web address seen by a peer. Every test runs in a fresh working
// directory and binds loopback addresses on high ports only: the standard
// ports are replaced by free high ones.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "constants.h"
#include "network_discovery.h"
#include "process.h"
#include "service_port.h"
#include "setting_indexes.h"
#include "settings.h"
#include "socket_test_support.h"

using namespace kovo;
using namespace socket_test;

namespace {

str raw(const char* text) { return parse_ip_address(str(text)); }

std::string file_content(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return "<missing>";
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// A port that was free a moment ago (on both families of loopback).
int free_port()
{
    loopback_peer probe(SOCK_STREAM, false);
    return probe.port;
}

std::vector<std::string> listeners()
{
    std::vector<std::string> out;
    for (const listen_port& p : listen_ports)
        out.push_back(to_std(format_address_port(transport_address(p.listener.bound_ip(), p.listener.port()))) +
                      (p.https ? " https" : "") + (p.kind == listen_kind_ldap ? " ldap" : ""));
    return out;
}

void set_ports(const std::string& http, const std::string& https, const std::string& ldap)
{
    set_setting_raw(setting_ip_http_port, str(http.c_str()));
    set_setting_raw(setting_ip_https_port, str(https.c_str()));
    set_setting_raw(setting_ip_ldap_port, str(ldap.c_str()));
}

class service_ports : public ::testing::Test {
protected:
    std::string dir;
    std::string old_cwd;

    void SetUp() override
    {
        char pattern[] = "/tmp/kovo_service_port_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        old_cwd = std::filesystem::current_path();
        std::filesystem::current_path(dir);
        reset_service_ports();
        check_ports = true;
        system_ipv4 = true;
        system_ipv6 = true;
        default_service_ports = {free_port(), free_port(), free_port(), free_port()};
        set_ports("", "", "");
        set_setting_raw(setting_ip_snmp_port, str());
        set_setting_raw(setting_ip_tftp_port, str());
        start_log();
    }
    void TearDown() override
    {
        reset_service_ports();
        std::filesystem::current_path(old_cwd);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

void note_exit() { std::ofstream("before_exit_ran") << "yes"; }

}  // namespace

TEST(listen_addresses, expand_and_split)
{
    struct { const char* list; bool v4, v6; std::vector<std::string> entries; } cases[] = {
        {"5060", true, true, {"0.0.0.0/5060", "[::]/5060"}},
        {"5060", true, false, {"0.0.0.0/5060"}},
        {"5060", false, true, {"[::]/5060"}},
        {"192.168.1.10:5060", true, true, {"192.168.1.10/5060"}},
        {"[2001:db8::1]:5060", true, true, {"2001:db8::1/5060"}},
        {"10.0.0.5:8080 [::1]:8080", true, true, {"10.0.0.5/8080", "::1/8080"}},
        {"  80   443  ", true, false, {"0.0.0.0/80", "0.0.0.0/443"}},
        {"host.example:80", true, true, {"host.example/80"}},
        {"\t80\t", true, false, {"0.0.0.0/80"}},
        {"", true, true, {}},
        {"   ", true, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.list + "\" " + (c.v4 ? "v4" : "") + (c.v6 ? "v6" : ""));
        system_ipv4 = c.v4;
        system_ipv6 = c.v6;
        std::list<str> out;
        out.push_back(str("kept"));   // entries are appended
        expand_listen_addresses(str(c.list), out);
        std::vector<std::string> got;
        for (const str& e : out) got.push_back(to_std(e));
        std::vector<std::string> expected = {"kept"};
        expected.insert(expected.end(), c.entries.begin(), c.entries.end());
        EXPECT_EQ(got, expected);
    }
    system_ipv4 = system_ipv6 = true;

    struct { const char* entry; const char* ip; int port; } entries[] = {
        {"0.0.0.0/5060", "0.0.0.0", 5060}, {"[::]/80", "::", 80},           {"2001:db8::1/5061", "2001:db8::1", 5061},
        {"10.0.0.5/abc", "10.0.0.5", 0},   {"/80", nullptr, 80},           {"10.0.0.5", "10.0.0.5", 0},
    };
    for (const auto& e : entries) {
        SCOPED_TRACE(e.entry);
        str ip;
        int port = -1;
        split_listen_entry(str(e.entry), ip, port);
        EXPECT_EQ(to_std(ip), e.ip ? to_std(raw(e.ip)) : "");
        EXPECT_EQ(port, e.port);
    }
}

TEST_F(service_ports, web_listeners_from_the_settings)
{
    int port = free_port();
    std::string p = std::to_string(port);
    // Two addresses: exactly two listeners, on those addresses.
    set_ports("127.0.0.1:" + p + " [::1]:" + p, "", "");
    open_web_ports();
    std::vector<std::string> expected = {"127.0.0.1:" + p, "[::1]:" + p};
    EXPECT_EQ(listeners(), expected);
    for (const listen_port& entry : listen_ports) EXPECT_GE(entry.listener.fd(), 0);

    // HTTP, HTTPS and LDAP entries, in that order.
    int https = free_port(), ldap = free_port();
    set_ports("127.0.0.1:" + p, "[::1]:" + std::to_string(https), "127.0.0.1:" + std::to_string(ldap));
    open_web_ports();
    expected = {"127.0.0.1:" + p, "[::1]:" + std::to_string(https) + " https",
                "127.0.0.1:" + std::to_string(ldap) + " ldap"};
    EXPECT_EQ(listeners(), expected);
    std::vector<logged> lines = take_log();
    for (const logged& l : lines) EXPECT_EQ(l.text.find("FATAL"), std::string::npos) << l.text;
}

TEST_F(service_ports, invalid_ports_are_replaced)
{
    int http = default_service_ports.http, https = default_service_ports.https;
    int snmp = default_service_ports.snmp, tftp = default_service_ports.tftp;
    check_ports = false;   // the LDAP entry below cannot open, and the test goes on
    set_ports("127.0.0.1:0", "127.0.0.1:-1", "127.0.0.1:99999");
    open_web_ports();
    // The LDAP list falls back to the HTTP port (not LDAP's), which the
    // HTTP listener holds already.
    EXPECT_EQ(take_log(),
              (std::vector<logged>{
                  {0, "HTTP: Port number 0 is invalid, taking " + std::to_string(http) + " instead"},
                  {7, "TCP: Opening socket on 127.0.0.1:" + std::to_string(http)},
                  {0, "HTTP: Port number -1 is invalid, taking " + std::to_string(https) + " instead"},
                  {7, "TCP: Opening socket on 127.0.0.1:" + std::to_string(https)},
                  {0, "HTTP: Port number 99999 is invalid, taking " + std::to_string(http) + " instead"},
                  {0, "Could not bind socket to port " + std::to_string(http) + " on IP 127.0.0.1"},
                  {0, "FATAL: Could not open TCP port " + std::to_string(http) + " for HTTP/HTTPS"},
              }));
    EXPECT_EQ(listeners(), (std::vector<std::string>{"127.0.0.1:" + std::to_string(http),
                                                      "127.0.0.1:" + std::to_string(https) + " https"}));

    set_setting_raw(setting_ip_snmp_port, str("127.0.0.1:0"));
    set_setting_raw(setting_ip_tftp_port, str("127.0.0.1:70000"));
    take_log();
    open_snmp_ports();
    open_tftp_ports();
    EXPECT_EQ(take_log(), (std::vector<logged>{
                              {0, "SNMP: Port number 0 is invalid, taking " + std::to_string(snmp) + " instead"},
                              {7, "UDP: Opening socket on 127.0.0.1:" + std::to_string(snmp)},
                              {0, "TFTP: Port number 70000 is invalid, taking " + std::to_string(tftp) + " instead"},
                              {7, "UDP: Opening socket on 127.0.0.1:" + std::to_string(tftp)},
                          }));
    ASSERT_EQ(snmp_ports.size(), 1u);
    EXPECT_EQ(snmp_ports.front().local_port(), snmp);
    ASSERT_EQ(tftp_read_ports.size(), 1u);
    EXPECT_EQ(tftp_read_ports.front().local_port(), tftp);
}

TEST_F(service_ports, busy_port_ends_the_process)
{
    loopback_peer busy(SOCK_STREAM, false);
    std::string p = std::to_string(busy.port);
    std::string fatal = "FATAL: Could not open TCP port " + p + " for HTTP/HTTPS";
    std::ofstream("pbx_startup_err.txt") << "an earlier start\nsecond line\n";
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        alarm(20);   // a child that hangs is ended, and the test fails
        before_port_exit = note_exit;
        set_ports("127.0.0.1:" + p, "", "");
        open_web_ports();
        _exit(3);   // must not get here
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(file_content("pbx_startup_err.txt"), fatal);   // replaced, no line break
    EXPECT_EQ(file_content("before_exit_ran"), "yes");
}

TEST_F(service_ports, without_check_ports_the_start_goes_on)
{
    check_ports = false;
    loopback_peer busy_http(SOCK_STREAM, false);
    loopback_peer busy_https(SOCK_STREAM, false);
    std::string http = std::to_string(busy_http.port), https = std::to_string(busy_https.port);
    int spare = free_port();

    // One of two HTTP entries is busy: the other opens, nothing resets.
    set_ports("127.0.0.1:" + http + " 127.0.0.1:" + std::to_string(spare), "", "");
    open_web_ports();
    EXPECT_EQ(listeners(), std::vector<std::string>{"127.0.0.1:" + std::to_string(spare)});

    // Both busy and no LDAP list: nothing is open, so the settings fall
    // back to the standard ports and opening runs once more. With neither
    // address family on, the standard ports open nothing either; the
    // routine stops after that second try instead of looping.
    set_ports("127.0.0.1:" + http, "127.0.0.1:" + https, "");
    system_ipv4 = system_ipv6 = false;
    take_log();
    open_web_ports();
    EXPECT_TRUE(listen_ports.empty());
    std::string reset = "Could not get http port, resetting to use default setting";
    log(0, 0, str("-- end --"), str::null);   // shows the count of a repeated last line
    std::vector<logged> lines = take_log();
    std::vector<std::string> texts;
    for (const logged& l : lines)
        if (l.level == 0) texts.push_back(l.text);
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "Could not bind socket to port " + http + " on IP 127.0.0.1",
                         "FATAL: Could not open TCP port " + http + " for HTTP/HTTPS",
                         "Could not bind socket to port " + https + " on IP 127.0.0.1",
                         "FATAL: Could not open TCP port " + https + " for HTTP/HTTPS",
                         reset,
                         "Last message repeated 2 times",   // two tries, no loop
                         "-- end --",
                     }));
    EXPECT_EQ(to_std(get_setting(setting_ip_http_port)), std::to_string(default_service_ports.http));
    EXPECT_EQ(to_std(get_setting(setting_ip_https_port)), std::to_string(default_service_ports.https));
    // Saved to the settings file as well.
    std::string saved = file_content(to_std(config_file_name));
    EXPECT_NE(saved.find(">" + std::to_string(default_service_ports.http) + "<"), std::string::npos) << saved;
    EXPECT_EQ(file_content("pbx_startup_err.txt"), "<missing>");
}

TEST_F(service_ports, reopened_only_when_a_setting_changed)
{
    std::string p = std::to_string(free_port());
    set_ports("127.0.0.1:" + p, "", "");
    open_web_ports();
    ASSERT_EQ(listen_ports.size(), 1u);
    TCP_listener first = listen_ports.front().listener;
    open_web_ports();   // nothing changed: the same socket stays
    EXPECT_GE(first.fd(), 0);
    EXPECT_EQ(listen_ports.front().listener.fd(), first.fd());

    // A change of the LDAP setting alone reopens the HTTP listener too.
    set_ports("127.0.0.1:" + p, "", "127.0.0.1:" + std::to_string(free_port()));
    open_web_ports();
    EXPECT_EQ(first.fd(), -1);
    EXPECT_EQ(listen_ports.size(), 2u);
    EXPECT_GE(listen_ports.front().listener.fd(), 0);

    // The UDP services remember their texts the same way.
    set_setting_raw(setting_ip_snmp_port, str(("127.0.0.1:" + std::to_string(free_port())).c_str()));
    open_snmp_ports();
    ASSERT_EQ(snmp_ports.size(), 1u);
    UDP snmp = snmp_ports.front();
    open_snmp_ports();
    EXPECT_TRUE(snmp.is_open());
    set_setting_raw(setting_ip_snmp_port, str());
    open_snmp_ports();
    EXPECT_FALSE(snmp.is_open());
    EXPECT_TRUE(snmp_ports.empty());
}

TEST_F(service_ports, busy_udp_ports_are_only_logged)
{
    loopback_peer busy(SOCK_DGRAM, false);
    std::string p = std::to_string(busy.port);
    int free = free_port();
    set_setting_raw(setting_ip_tftp_port, str(("127.0.0.1:" + p + " 127.0.0.1:" + std::to_string(free)).c_str()));
    open_tftp_ports();   // check_ports is set, yet the process goes on
    EXPECT_EQ(take_log(), (std::vector<logged>{{0, "UDP: bind() to port 127.0.0.1:" + p + " failed"},
                                                {0, "Could not open UDP port " + p + " for TFTP"},
                                                {7, "UDP: Opening socket on 127.0.0.1:" + std::to_string(free)}}));
    ASSERT_EQ(tftp_read_ports.size(), 1u);
    EXPECT_EQ(tftp_read_ports.front().local_port(), free);
}

TEST_F(service_ports, web_address_seen_by_a_peer)
{
    load_routing_list(str("10.0.0.0/255.0.0.0/10.0.0.5 2001:db8::/ffff:ffff::/2001:db8::5"));
    int https = free_port();
    set_ports("", "127.0.0.1:" + std::to_string(https), "");
    open_web_ports();
    struct { const char* peer; bool https; int standard_https; std::string address; } cases[] = {
        {"10.1.1.1", true, default_service_ports.https, "10.0.0.5:" + std::to_string(https)},
        {"10.1.1.1", true, https, "10.0.0.5"},                 // the standard port is left out
        {"10.1.1.1", false, default_service_ports.https, "10.0.0.5"},   // no HTTP listener: standard port
        {"2001:db8::1", true, https, "[2001:db8::5]"},
        {"2001:db8::1", true, default_service_ports.https, "[2001:db8::5]:" + std::to_string(https)},
        {"255.255.255.255", false, default_service_ports.https, "localhost"},
        {"255.255.255.255", true, default_service_ports.https, "localhost:" + std::to_string(https)},
    };
    int standard = default_service_ports.https;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.peer) + (c.https ? " https" : " http") + " " + std::to_string(c.standard_https));
        if (std::string(c.peer) == "255.255.255.255" && !local_address_for(raw(c.peer)).is_empty()) continue;
        default_service_ports.https = c.standard_https;
        EXPECT_EQ(to_std(get_pbx_web_address(raw(c.peer), c.https)), c.address);
    }
    default_service_ports.https = standard;
    load_routing_list(str());
}
