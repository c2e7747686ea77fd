// UDP datagrams sent and received per second on loopback through the UDP
// handle (send to the stored destination, then one non-blocking read into
// the caller's buffer, or into the stack buffer with a copy), next to a
// plain sendto/recvfrom loop measured in the same run, for 64- and
// 1000-byte datagrams. One iteration is one datagram sent and read back.
// Goal: the handle within 1.5x of the plain loop. carved_bytes must stay 0:
// reading into a kept buffer takes no new block per datagram.
//   build/bench/udp_bench --benchmark_min_time=0.5
#include <benchmark/benchmark.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "bench_support.h"
#include "constants.h"
#include "pool.h"
#include "start_threads.h"
#include "udp.h"

using namespace kovo;

namespace {

// Loopback delivers during sendto, so the read finds the datagram at once;
// the poll is only a guard against a lost one.
void wait_readable(int fd)
{
    pollfd p = {fd, POLLIN, 0};
    poll(&p, 1, 1000);
}

void plain_loop(benchmark::State& state)
{
    int size = static_cast<int>(state.range(0));
    sockaddr_in to, from_address;
    int receiver = bound_loopback_socket(to);
    int sender = bound_loopback_socket(from_address);
    char payload[2048] = {};
    char buffer[2048];
    for (auto _ : state) {
        sendto(sender, payload, static_cast<size_t>(size), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        sockaddr_in from;
        socklen_t n = sizeof from;
        ssize_t got = recvfrom(receiver, buffer, sizeof buffer, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &n);
        if (got != size) {
            wait_readable(receiver);
            got = recvfrom(receiver, buffer, sizeof buffer, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &n);
        }
        benchmark::DoNotOptimize(got);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * size);
    close(receiver);
    close(sender);
}

// mode 0: receive_into a kept buffer; mode 1: receive (stack buffer, copy).
void handle_loop(benchmark::State& state, int mode)
{
    leave_single_threaded_phase();
    int size = static_cast<int>(state.range(0));
    UDP receiver, sender;
    receiver.open(0, c_127_0_0_1, false);
    sender.open(0, c_127_0_0_1, false);
    sender.set(transport_address(c_127_0_0_1, receiver.local_port()));
    str payload(static_cast<unsigned char>('x'), size);
    str buffer, data;
    transport_address source;
    auto read = [&] {
        if (mode == 0)
            receiver.receive_into(data, source, buffer, 2048);
        else
            receiver.receive(data, source);
    };
    // Warm up: the buffer, the source address and the pool's caches.
    for (int i = 0; i < 100; i++) {
        sender.send(payload);
        read();
    }
    long long carved_before = carved_class_memory();
    for (auto _ : state) {
        sender.send(payload);
        read();
        if (data.length() != size) {
            wait_readable(receiver.fd());
            read();
        }
        benchmark::DoNotOptimize(data.buffer);
    }
    state.counters["carved_bytes"] = static_cast<double>(carved_class_memory() - carved_before);
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * size);
}

void handle_receive_into(benchmark::State& state) { handle_loop(state, 0); }
void handle_receive_copy(benchmark::State& state) { handle_loop(state, 1); }

}  // namespace

BENCHMARK(plain_loop)->Arg(64)->Arg(1000);
BENCHMARK(handle_receive_into)->Arg(64)->Arg(1000);
BENCHMARK(handle_receive_copy)->Arg(64)->Arg(1000);
