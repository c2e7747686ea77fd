// Cost of arming and cancelling timeouts on a queue that already holds the
// media timers of many call ports (0, 512 and 4096 background entries), as
// the media and SIP threads do thousands of times per second. Locks are real
// (start_threads), the clock is read on every arm. Goal: one arm plus one
// cancel under 200 ns on one thread.
//   build/bench/timer_bench --benchmark_min_time=0.2
#include <benchmark/benchmark.h>

#include <memory>
#include <random>

#include "start_threads.h"
#include "timer.h"

using namespace kovo;

namespace {

void on_media_tick(int) {}
void on_port_timer(const str&) {}

// A queue with background entries spread over the next 20 ms, like the
// pacing timers of that many ports.
struct filled_queue {
    timeout_queue queue;
    std::unique_ptr<timeout[]> background;

    explicit filled_queue(int entries) : background(std::make_unique<timeout[]>(static_cast<size_t>(entries)))
    {
        std::mt19937 rng(1);
        for (int i = 0; i < entries; i++)
            background[i].start(queue, rtimestamp(static_cast<int64_t>(rng() % 20000000)), callback(on_media_tick, i));
    }
};

// Delays spread over the same 20 ms, so a new entry lands anywhere in the
// heap and its cancel moves entries, not only the last one.
struct delays {
    rtimestamp values[256];
    unsigned next = 0;
    delays()
    {
        std::mt19937 rng(2);
        for (auto& v : values) v = rtimestamp(static_cast<int64_t>(rng() % 20000000));
    }
    rtimestamp take() { return values[next++ & 255]; }
};

// Arm one timeout (a callback with an int, as media timers use) and cancel it.
void arm_cancel(benchmark::State& state)
{
    leave_single_threaded_phase();
    filled_queue filled(static_cast<int>(state.range(0)));
    delays spread;
    timeout t;
    callback cb(on_media_tick, 7);
    for (auto _ : state) {
        t.start(filled.queue, spread.take(), cb);
        t.cancel();
    }
    state.SetItemsProcessed(state.iterations());
}

// The same with a text argument (a call port's id), which shares its buffer
// into the timeout's callback.
void arm_cancel_text(benchmark::State& state)
{
    leave_single_threaded_phase();
    filled_queue filled(static_cast<int>(state.range(0)));
    delays spread;
    timeout t;
    callback cb(on_port_timer, str::format("port-%d", 311));
    for (auto _ : state) {
        t.start(filled.queue, spread.take(), cb);
        t.cancel();
    }
    state.SetItemsProcessed(state.iterations());
}

// Re-arming an armed timeout 10 ms after its previous due time, round robin
// over the ports: the pacing pattern, where the new entry goes last.
void rearm_pacing(benchmark::State& state)
{
    leave_single_threaded_phase();
    int ports = static_cast<int>(state.range(0));
    timeout_queue queue;
    auto timers = std::make_unique<timeout[]>(static_cast<size_t>(ports));
    auto due = std::make_unique<rtimestamp[]>(static_cast<size_t>(ports));
    rtimestamp now = rtimestamp::now();
    for (int i = 0; i < ports; i++) {
        due[i] = now + rtimestamp(static_cast<int64_t>(i) * 20000000 / ports);
        timers[i].start_at(queue, due[i], callback(on_media_tick, i));
    }
    int i = 0;
    const rtimestamp step = rtimestamp::from_ms(10);
    for (auto _ : state) {
        due[i] += step;
        timers[i].start_at(queue, due[i], timers[i].action);
        if (++i == ports) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}

// Arming a zero-delay timeout and running it, as a hand-over to another
// thread costs its two sides (without the thread switch).
void arm_run(benchmark::State& state)
{
    leave_single_threaded_phase();
    filled_queue filled(static_cast<int>(state.range(0)));
    // Push the background entries an hour out so the new one is always first.
    for (int i = 0; i < state.range(0); i++)
        filled.background[i].start(filled.queue, rtimestamp::from_seconds(3600), callback(on_media_tick, i));
    timeout t;
    callback cb(on_media_tick, 7);
    for (auto _ : state) {
        t.start(filled.queue, rtimestamp(), cb);
        filled.queue.run_first(filled.queue.first_serial());
    }
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(arm_cancel)->Arg(0)->Arg(512)->Arg(4096);
BENCHMARK(arm_cancel_text)->Arg(512);
BENCHMARK(rearm_pacing)->Arg(512)->Arg(4096);
BENCHMARK(arm_run)->Arg(512);
