// SIP datagrams per second through one pass of the SIP thread's loop
// (poll, read, parse, Via rewrite, hand-on to the dispatcher; and for a
// PING the 200 "Keep Alive" answer written and sent), next to a plain UDP
// echo loop (sendto, recvfrom, sendto back, recvfrom) measured in the same
// run. One iteration is one small request sent on loopback and taken by
// the loop (loopback delivers during sendto); all on one core. Goal: at
// least 50,000 requests per second (items_per_second) handed on; compare
// with the echo loop for the ratio. carved_bytes must stay 0 once warm.
//   build/bench/sip_receive_bench --benchmark_min_time=1
#include <benchmark/benchmark.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "bench_support.h"
#include "pool.h"
#include "process.h"
#include "settings.h"
#include "sip_ports.h"
#include "sip_receive.h"
#include "sip_threads.h"
#include "start_threads.h"

using namespace kovo;

namespace {

std::string request(const char* method, int from_port)
{
    std::string port = std::to_string(from_port);
    return std::string(method) + " sip:pbx@127.0.0.1 SIP/2.0\r\nVia: SIP/2.0/UDP 192.0.2.1:" + port +
           ";branch=z9hG4bK776asdhds;rport\r\nMax-Forwards: 70\r\nFrom: <sip:phone@192.0.2.1>;tag=1928301774\r\n"
           "To: <sip:pbx@127.0.0.1>\r\nCall-ID: a84b4c76e66710@192.0.2.1\r\nCSeq: 314159 " + method +
           "\r\nContent-Length: 0\r\n\r\n";
}

void plain_udp_echo(benchmark::State& state)
{
    sockaddr_in server_address, client_address;
    int server = bound_loopback_socket(server_address);
    int client = bound_loopback_socket(client_address);
    std::string text = request("OPTIONS", ntohs(client_address.sin_port));
    char buffer[2048];
    for (auto _ : state) {
        sendto(client, text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&server_address), sizeof server_address);
        sockaddr_in from;
        socklen_t n = sizeof from;
        ssize_t got = recvfrom(server, buffer, sizeof buffer, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &n);
        if (got <= 0) {
            state.SkipWithError("datagram lost");
            break;
        }
        sendto(server, buffer, static_cast<size_t>(got), 0, reinterpret_cast<sockaddr*>(&from), n);
        got = recv(client, buffer, sizeof buffer, MSG_DONTWAIT);
        benchmark::DoNotOptimize(got);
    }
    state.SetItemsProcessed(state.iterations());
    close(server);
    close(client);
}

// The SIP thread's loop on a loopback SIP UDP port; answer: read the
// server's answer (PING) at the client.
void sip_thread_pass(benchmark::State& state, const char* method, bool answer)
{
    leave_single_threaded_phase();
    sockaddr_in probe;
    int probe_fd = bound_loopback_socket(probe);
    int port = ntohs(probe.sin_port);
    close(probe_fd);
    set_setting(setting_ip_sip_udp_port, str::format("127.0.0.1:%d", port), false);
    set_setting(setting_ip_sip_tcp_port, str(), false);
    set_setting(setting_ip_sip_tls_port, str(), false);
    sip_loop_state loop;
    srv_run_mutex.lock();
    start_sip_loop(loop);
    srv_run_mutex.unlock();

    sockaddr_in server_address, client_address;
    bound_loopback_socket(server_address);   // only for the family and address fields
    server_address.sin_port = htons(static_cast<uint16_t>(port));
    int client = bound_loopback_socket(client_address);
    std::string text = request(method, ntohs(client_address.sin_port));
    char buffer[2048];
    // Warm up the buffers and caches before counting carved memory.
    for (int i = 0; i < 1000; i++) {
        sendto(client, text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&server_address), sizeof server_address);
        srv_run_mutex.lock();
        run_sip_loop_pass(loop);
        srv_run_mutex.unlock();
        if (answer) recv(client, buffer, sizeof buffer, MSG_DONTWAIT);
    }
    uint32_t received_before = sip_receive.load();
    long long carved_before = carved_class_memory();
    for (auto _ : state) {
        sendto(client, text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&server_address), sizeof server_address);
        srv_run_mutex.lock();
        run_sip_loop_pass(loop);
        srv_run_mutex.unlock();
        if (answer && recv(client, buffer, sizeof buffer, MSG_DONTWAIT) <= 0) {
            state.SkipWithError("answer lost");
            break;
        }
    }
    if (sip_receive.load() - received_before != state.iterations()) state.SkipWithError("request lost");
    state.SetItemsProcessed(state.iterations());
    state.counters["carved_bytes"] = static_cast<double>(carved_class_memory() - carved_before);
    close(client);
    srv_run_mutex.lock();
    close_sip_ports_nolock();
    srv_run_mutex.unlock();
}

void sip_options_handed_on(benchmark::State& state) { sip_thread_pass(state, "OPTIONS", false); }
void sip_ping_answered(benchmark::State& state) { sip_thread_pass(state, "PING", true); }

}  // namespace

BENCHMARK(plain_udp_echo);
BENCHMARK(sip_options_handed_on);
BENCHMARK(sip_ping_answered);
