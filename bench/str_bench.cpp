// Cost of the everyday string and allocation operations, on 1, 2 and 8
// threads with thread-private data. With private data the cost per
// operation should stay flat as threads are added.
//   build/bench/str_bench --benchmark_min_time=0.2
#include <benchmark/benchmark.h>

#include "start_threads.h"
#include "str.h"

using namespace kovo;

namespace {

void copy_destroy(benchmark::State& state)
{
    leave_single_threaded_phase();
    str source("INVITE sip:alice@example.com SIP/2.0");
    for (auto _ : state) {
        str copy(source);
        benchmark::DoNotOptimize(copy.buffer);
    }
}

void slice(benchmark::State& state)
{
    str source("Via: SIP/2.0/UDP 192.0.2.1:5060;branch=z9hG4bK776asdhds");
    for (auto _ : state) {
        str part = source.mid(17, 14);
        benchmark::DoNotOptimize(part.buffer);
    }
}

void append(benchmark::State& state)
{
    for (auto _ : state) {
        str s;
        for (int i = 0; i < 16; i++) s += "abcdefgh";
        benchmark::DoNotOptimize(s.buffer);
    }
}

void format(benchmark::State& state)
{
    str host("192.0.2.1");
    for (auto _ : state) {
        str s = str::format("SIP/2.0/UDP %s:%d;branch=z9hG4bK%x", &host, 5060, 0x1234);
        benchmark::DoNotOptimize(s.buffer);
    }
}

void new_delete_32(benchmark::State& state)
{
    for (auto _ : state) {
        void* p = ::operator new(32);
        benchmark::DoNotOptimize(p);
        ::operator delete(p);
    }
}

}  // namespace

BENCHMARK(copy_destroy)->Threads(1)->Threads(2)->Threads(8);
BENCHMARK(slice)->Threads(1)->Threads(2)->Threads(8);
BENCHMARK(append)->Threads(1)->Threads(2)->Threads(8);
BENCHMARK(format)->Threads(1)->Threads(2)->Threads(8);
BENCHMARK(new_delete_32)->Threads(1)->Threads(2)->Threads(8);
