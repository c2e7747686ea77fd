// sip_transport_support.h: what the SIP transport tests share: a fixture
// that opens the SIP ports on free loopback ports with the SIP and
// registration log categories on, SIP message texts, the log lines queued
// since the last look, and a bounded wait for a log line written by
// another thread.
#pragma once

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "../net/socket_test_support.h"
#include "access_list.h"
#include "log.h"
#include "process.h"
#include "service_port.h"
#include "settings.h"
#include "sip_connection.h"
#include "sip_ports.h"

namespace sip_test {

using socket_test::loopback_peer;
using socket_test::to_std;

// A port that was free on 127.0.0.1 when asked (type SOCK_DGRAM or
// SOCK_STREAM).
inline int free_port(int type)
{
    loopback_peer probe(type, false);
    return probe.port;
}

// A request or response text with the usual headers; via empty leaves the
// Via out.
inline std::string sip_text(const std::string& start_line, const std::string& via,
                            const std::string& extra_headers = "")
{
    std::string text = start_line + "\r\n";
    if (!via.empty()) text += "Via: " + via + "\r\n";
    text += "From: <sip:alice@example.com>;tag=f1\r\nTo: <sip:bob@example.com>\r\nCall-ID: call-1\r\n";
    std::string method = start_line.rfind("SIP/2.0 ", 0) == 0 ? "OPTIONS" : start_line.substr(0, start_line.find(' '));
    text += "CSeq: 1 " + method + "\r\n" + extra_headers + "Content-Length: 0\r\n\r\n";
    return text;
}

// Log texts queued since the last call.
inline std::vector<std::string> take_texts()
{
    std::vector<std::string> out;
    for (const socket_test::logged& l : socket_test::take_log()) out.push_back(l.text);
    return out;
}

inline bool contains(const std::vector<std::string>& lines, const std::string& part)
{
    for (const std::string& line : lines)
        if (line.find(part) != std::string::npos) return true;
    return false;
}

inline int count_containing(const std::vector<std::string>& lines, const std::string& part)
{
    int n = 0;
    for (const std::string& line : lines)
        if (line.find(part) != std::string::npos) n++;
    return n;
}

// Collects log lines into seen until one contains part or ms have passed;
// for lines written by connection threads.
inline bool wait_for_log(std::vector<std::string>& seen, const std::string& part, int ms = 5000)
{
    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        for (const std::string& line : take_texts()) seen.push_back(line);
        if (contains(seen, part)) return true;
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        long elapsed = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
        if (elapsed > ms) return false;
        pollfd none{-1, 0, 0};
        poll(&none, 1, 5);   // yields to the writer between looks
    }
}

// SIP UDP and TCP ports on free loopback ports (no TLS), logging at level 9
// with the SIP (1) and registration (6) categories on, an empty access
// list, and check_ports off so that a busy port is only logged.
class sip_ports_fixture : public ::testing::Test {
protected:
    int udp_port = 0;
    int tcp_port = 0;

    void SetUp() override
    {
        socket_test::start_log();
        kovo::set_log_category(1, true);
        kovo::set_log_category(6, true);
        kovo::bw_clear();
        kovo::check_ports = false;
        udp_port = free_port(SOCK_DGRAM);
        tcp_port = free_port(SOCK_STREAM);
        set_ports("127.0.0.1:" + std::to_string(udp_port), "127.0.0.1:" + std::to_string(tcp_port), "");
        kovo::srv_run_mutex.lock();
        kovo::open_sip_ports();
        kovo::srv_run_mutex.unlock();
        take_texts();
    }
    void TearDown() override
    {
        kovo::srv_run_mutex.lock();
        kovo::sip_connections.clear();
        kovo::close_sip_ports_nolock();
        kovo::srv_run_mutex.unlock();
    }

    static void set_ports(const std::string& udp, const std::string& tcp, const std::string& tls)
    {
        kovo::set_setting(kovo::setting_ip_sip_udp_port, kovo::str(udp.c_str()), false);
        kovo::set_setting(kovo::setting_ip_sip_tcp_port, kovo::str(tcp.c_str()), false);
        kovo::set_setting(kovo::setting_ip_sip_tls_port, kovo::str(tls.c_str()), false);
    }

    // The key of the first SIP UDP port.
    static kovo::str udp_key() { return kovo::sip_udp_ports.begin()->first; }
};

}  // namespace sip_test
