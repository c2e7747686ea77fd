// Strings handed between threads: a producer passes random slices of fresh
// buffers to consumers and drops its own copies at once, while consumers
// read, copy, append and terminate them and pass some on. Run under
// ThreadSanitizer (pooled) and AddressSanitizer (passthrough) as well.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "pool.h"
#include "start_threads.h"
#include "str.h"

using namespace kovo;

namespace {

// Each byte depends only on the seed and its offset in the buffer it was first written to, so byte
// i of a slice taken at offset o must equal pattern(seed, o + i), wherever the slice ends up.
unsigned char pattern(unsigned seed, int offset) { return static_cast<unsigned char>(seed * 31u + offset * 7u); }

struct item {
    str value;
    unsigned seed;
    int offset;   // offset of the slice's first byte in the original buffer
    // An item with stop set carries an empty value and only counts toward the receiver's
    // stop_count.
    bool stop;
};

struct channel {
    std::mutex m;
    std::condition_variable cv;
    std::deque<item> items;

    void put(item&& it)
    {
        std::lock_guard<std::mutex> g(m);
        items.push_back(std::move(it));
        // put wakes one waiting taker, and take blocks until an item is queued and moves it out
        // while holding the lock, so each str passes from one thread to exactly one other.
        cv.notify_one();
    }
    item take()
    {
        std::unique_lock<std::mutex> g(m);
        cv.wait(g, [&] { return !items.empty(); });
        item it = std::move(items.front());
        items.pop_front();
        return it;
    }
};

bool check(const str& s, unsigned seed, int offset)
{
    const char* p = s.bytes();
    for (int i = 0; i < s.length(); i++)
        if (static_cast<unsigned char>(p[i]) != pattern(seed, offset + i)) return false;
    return true;
}

}  // namespace

TEST(str_threads, slices_cross_threads)
{
    leave_single_threaded_phase();
    const int consumers = 3;
    channel to_consumers, to_last;
    std::atomic<long> bad{0}, seen{0};

    // Each first-stage consumer ends on its single stop item. The last one takes stop_count =
    // consumers, because main sends it one stop per first-stage thread after all of them have
    // joined.
    auto consume = [&](channel& in, channel* out, int stop_count) {
        std::map<int, str> keep;   // some values live on, also on this thread
        std::mt19937 rng(static_cast<unsigned>(std::hash<std::thread::id>()(std::this_thread::get_id())));
        int stops = 0;
        for (;;) {
            item it = in.take();
            if (it.stop) {
                if (++stops == stop_count) break;
                continue;
            }
            seen++;
            if (!check(it.value, it.seed, it.offset)) bad++;
            str copy(it.value);
            copy += "tail";
            // The copy must have grown by four bytes with its head unchanged, and the check at the
            // following recheck of it.value requires that appending to the copy did not write into
            // the shared value.
            if (copy.length() != it.value.length() + 4 || !check(copy.left(it.value.length()), it.seed, it.offset)) bad++;
            const char* z = it.value.c_str();
            if (static_cast<int>(strlen(z)) > it.value.length()) bad++;
            if (!check(it.value, it.seed, it.offset)) bad++;
            keep[static_cast<int>(rng() % 64)] = it.value.mid(1, 7);
            // The forwarded slice starts two bytes further in, hence offset + 2. If the value is
            // at most two bytes long, mid(2) is empty, which check accepts.
            if (out && (rng() % 4 == 0)) out->put(item{it.value.mid(2), it.seed, it.offset + 2, false});
        }
        for (auto& [k, v] : keep) (void)k, (void)v.length();
    };

    std::vector<std::thread> threads;
    for (int i = 0; i < consumers; i++) threads.emplace_back(consume, std::ref(to_consumers), &to_last, 1);
    std::thread last(consume, std::ref(to_last), nullptr, consumers);

    std::mt19937 rng(12345);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    int round = 0;
    bool sent_huge = false;
    // The producer keeps going for at least two seconds and also until the buffer beyond the
    // largest class has gone out in round 20.
    while (std::chrono::steady_clock::now() < deadline || !sent_huge) {
        unsigned seed = static_cast<unsigned>(rng());
        int n = 1 + static_cast<int>(rng() % 200000);
        if (!sent_huge && round == 20) {
            n = 64 * 1024 * 1024 + 100;   // beyond the largest class
            sent_huge = true;
        }
        str buf(nullptr, n);
        char* w = buf.writable_data();
        for (int i = 0; i < n; i++) w[i] = static_cast<char>(pattern(seed, i));
        for (int k = 0; k < 6; k++) {
            int from = static_cast<int>(rng() % static_cast<unsigned>(n));
            // from lies in [0, n-1] and len in [1, n-from], so each slice stays inside the buffer:
            // with n = 10 and from = 7, len is 1, 2 or 3.
            int len = static_cast<int>(rng() % static_cast<unsigned>(n - from)) + 1;
            to_consumers.put(item{buf.mid(from, len), seed, from, false});
        }
        // The producer drops its own reference at once, so the consumers often hold the last
        // references to a buffer.
        buf.clear();
        round++;
    }
    for (int i = 0; i < consumers; i++) to_consumers.put(item{str(), 0, 0, true});
    for (auto& t : threads) t.join();
    // Stop items for the last consumer are queued only after the first-stage threads have joined,
    // so every forwarded item is already ahead of them in its queue.
    for (int i = 0; i < consumers; i++) to_last.put(item{str(), 0, 0, true});
    last.join();
    EXPECT_EQ(bad.load(), 0);
    EXPECT_GT(seen.load(), 100);
}
