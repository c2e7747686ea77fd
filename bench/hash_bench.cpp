// Cost of the digests on the sizes the hot paths feed them: MD5 over a SIP
// branch input (about 100 bytes) and a full datagram, SHA-1 over the same,
// and HMAC-SHA1 over a 172-byte RTP packet as SRTP authenticates it, once
// through the one-shot function (key hashed every time, result allocated)
// and once through a copy of a keyed context (no allocation).
//   build/bench/hash_bench --benchmark_min_time=0.2
#include <benchmark/benchmark.h>

#include "hash.h"

using namespace kovo;

namespace {

void md5_one_shot(benchmark::State& state)
{
    str data('x', static_cast<int>(state.range(0)));
    for (auto _ : state) {
        str digest = md5(data);
        benchmark::DoNotOptimize(digest.buffer);
    }
    state.SetBytesProcessed(static_cast<long long>(state.iterations()) * state.range(0));
}

void sha1_one_shot(benchmark::State& state)
{
    str data('x', static_cast<int>(state.range(0)));
    for (auto _ : state) {
        str digest = sha1(data);
        benchmark::DoNotOptimize(digest.buffer);
    }
    state.SetBytesProcessed(static_cast<long long>(state.iterations()) * state.range(0));
}

void hmac_sha1_one_shot(benchmark::State& state)
{
    str key('k', 20);
    str packet('p', 172);
    for (auto _ : state) {
        str mac = hmac_sha1(key, packet);
        benchmark::DoNotOptimize(mac.buffer);
    }
}

void hmac_sha1_keyed_context(benchmark::State& state)
{
    hmac_sha1_context keyed;
    keyed.init(str('k', 20));
    str packet('p', 172);
    const unsigned char roll_over_counter[4] = {0, 0, 0, 1};
    unsigned char mac[20];
    for (auto _ : state) {
        hmac_sha1_context h = keyed;
        h.update(packet);
        h.update(roll_over_counter, 4);
        h.final(mac);
        benchmark::DoNotOptimize(mac);
    }
}

}  // namespace

BENCHMARK(md5_one_shot)->Arg(100)->Arg(1500);
BENCHMARK(sha1_one_shot)->Arg(100)->Arg(1500);
BENCHMARK(hmac_sha1_one_shot);
BENCHMARK(hmac_sha1_keyed_context);
