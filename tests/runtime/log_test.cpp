// Logging: the collapse of repeated messages, the category and level
// filter through start-up and configuration, the bounded in-memory list,
// clear_log, and many threads logging while a drain thread takes the
// pending entries the way the log writer does.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <list>
#include <string>
#include <thread>
#include <vector>

#include "clock.h"
#include "log.h"
#include "start_threads.h"
#include "timer.h"

using namespace kovo;

namespace {

// Copies exactly length() bytes from bytes(), so slices of a larger buffer convert correctly
// without needing a terminator.
std::string to_std(const str& s) { return std::string(s.bytes(), static_cast<size_t>(s.length())); }

// A mirror of a log entry's level, text and extra in std::string form, so gtest can compare
// vectors with == and print mismatches. Category and time are left out, so every comparison below
// ignores them.
struct logged {
    int level;
    std::string text;
    std::string extra;
    bool operator==(const logged& o) const { return level == o.level && text == o.text && extra == o.extra; }
};

// Lets gtest print a mismatching entry as {level, "text", "extra"}.
std::ostream& operator<<(std::ostream& os, const logged& l)
{
    return os << "{" << l.level << ", \"" << l.text << "\", \"" << l.extra << "\"}";
}

// Moves the writer's pending queue into a local list with take_log_pending, the call the drain
// thread also uses. The queue is empty afterwards, so each call sees only what was logged since
// the one before.
std::vector<logged> take_pending()
{
    std::list<log_entry> entries;
    take_log_pending(entries);
    std::vector<logged> out;
    for (const log_entry& e : entries) out.push_back({e.level, to_std(e.text), to_std(e.extra)});
    return out;
}

// Copies the bounded in-memory list rather than taking it, so the list keeps its contents.
// log_mutex is held around every access to log_entries in this file.
std::vector<logged> copy_entries()
{
    std::vector<logged> out;
    log_mutex.lock();
    for (const log_entry& e : log_entries) out.push_back({e.level, to_std(e.text), to_std(e.extra)});
    log_mutex.unlock();
    return out;
}

// The count is read under log_mutex as well, so it matches the list while other threads are
// logging.
int entries_size()
{
    log_mutex.lock();
    int n = log_entries_size();
    log_mutex.unlock();
    return n;
}

struct message {
    int category;
    int level;
    const char* text;
    const char* extra;
};

// Makes the calls in the given order, because collapsing depends only on which message came
// immediately before.
void log_all(const std::vector<message>& messages)
{
    for (const message& m : messages) log(m.category, m.level, str(m.text), str(m.extra));
}

}  // namespace

TEST(log, repeated_messages_collapse)
{
    // Each case lists the calls and the entries expected in both lists. A repeat of the previous
    // text and extra is not queued at once. When a different message comes, a summary is queued
    // before it, with the level of the last repeat and a count that includes the first. For
    // example, A at levels 3, 4 and 5 and then B gives A at 3, "Last message repeated 3 times" at
    // 5, and then B at 2.
    struct {
        const char* name;
        std::vector<message> messages;
        std::vector<logged> queued;
    } cases[] = {
        {"three then another",
         {{0, 3, "A", ""}, {0, 4, "A", ""}, {0, 5, "A", ""}, {0, 2, "B", ""}},
         {{3, "A", ""}, {5, "Last message repeated 3 times", ""}, {2, "B", ""}}},
        {"two then another",
         {{0, 1, "A", ""}, {0, 1, "A", ""}, {0, 1, "C", ""}},
         {{1, "A", ""}, {1, "Last message repeated 2 times", ""}, {1, "C", ""}}},
        {"different messages", {{0, 1, "A", ""}, {0, 2, "B", ""}}, {{1, "A", ""}, {2, "B", ""}}},
        {"category does not matter",
         {{1, 4, "A", ""}, {7, 6, "A", ""}, {0, 3, "B", ""}},
         {{4, "A", ""}, {6, "Last message repeated 2 times", ""}, {3, "B", ""}}},
        {"extra does matter",
         {{0, 1, "A", "x"}, {0, 1, "A", "y"}, {0, 1, "A", "y"}, {0, 1, "A", ""}},
         {{1, "A", "x"}, {1, "A", "y"}, {1, "Last message repeated 2 times", ""}, {1, "A", ""}}},
        {"runs one after another",
         {{0, 1, "A", ""}, {0, 1, "A", ""}, {0, 1, "A", ""}, {0, 2, "B", ""}, {0, 2, "B", ""}, {0, 3, "C", ""}},
         {{1, "A", ""},
          {1, "Last message repeated 3 times", ""},
          {2, "B", ""},
          {2, "Last message repeated 2 times", ""},
          {3, "C", ""}}},
        {"empty text is a message", {{0, 1, "", ""}, {0, 1, "", ""}, {0, 1, "D", ""}},
         {{1, "", ""}, {1, "Last message repeated 2 times", ""}, {1, "D", ""}}},
        {"summary waits for a different message", {{0, 1, "A", ""}, {0, 1, "A", ""}}, {{1, "A", ""}}},
    };
    // Numbers the separator messages so that consecutive separators differ and never start a run
    // of their own.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A message of its own ends the previous case's run.
        log(0, 0, str(("case " + std::to_string(n++)).c_str()), str::null);
        // Drops the separator from the writer's queue, together with any summary it flushed for
        // the case before.
        take_pending();
        // Empties the in-memory list. take_pending is still needed above, because clear_log leaves
        // the pending queue alone.
        clear_log();
        log_all(c.messages);
        EXPECT_EQ(take_pending(), c.queued);
        // The summary line must be stored in the in-memory list too, not only in the writer's
        // queue.
        EXPECT_EQ(copy_entries(), c.queued);
    }
    // The last case's repeat is reported when the next message comes.
    log(0, 0, str("after"), str::null);
    // The final case ended with two copies of A at level 1, so its summary at level 1 is queued
    // just ahead of "after".
    EXPECT_EQ(take_pending(), (std::vector<logged>{{1, "Last message repeated 2 times", ""}, {0, "after", ""}}));
}

TEST(log, filter_by_category_and_level)
{
    // One probe of log_enabled and the answer expected for it.
    struct query {
        int category;
        int level;
        bool enabled;
    };
    // The steps run in order, and each step's enter changes global switches that every later step
    // inherits, so reordering them changes the answers. Before set_log_up nothing passes. Once
    // logging is up, and before any configuration, only category 0 at level 0 passes inside the 0
    // to 14 range.
    struct {
        const char* state;
        void (*enter)();
        std::vector<query> queries;
    } steps[] = {
        {"before start-up", [] {}, {{0, 0, false}, {0, -1, false}, {1, 0, false}, {99, 0, false}}},
        {"logging up, before the configuration", [] { set_log_up(true); },
         {{0, 0, true}, {0, 1, false}, {1, 0, false}, {5, 0, false}, {11, 0, false}, {14, 0, false},
          // outside 0 to 14 only the level counts
          {15, 0, true}, {-1, 0, true}, {15, 1, false}}},
        {"configuration loaded",
         [] {
             // From the probes, a message passes when its level is at most the threshold: level 5
             // passes and level 6 does not.
             set_log_level(5);
             // Switches on every category from 0 up to log_category_count - 1, then switches
             // category 5 off.
             for (int c = 0; c < log_category_count; c++) set_log_category(c, true);
             set_log_category(5, false);   // log_event_web "false"
         },
         {{0, 5, true}, {0, 6, false}, {1, 5, true}, {5, 0, false}, {11, 5, true}, {14, 5, true}, {99, 5, true},
          {99, 6, false}}},
        {"switches outside 0 to 14 are ignored",
         [] {
             // Indexes outside the range, including log_category_count itself, must leave every
             // switch as it was. The probes confirm that categories 0 and 14 stay on.
             set_log_category(15, false);
             set_log_category(-1, false);
             set_log_category(log_category_count, false);
         },
         {{15, 0, true}, {-1, 0, true}, {0, 0, true}, {14, 0, true}}},
        {"web switched off at run time takes the HTTP client along",
         [] {
             // Both switches are turned off together here, and category 12 must stay on.
             set_log_category(5, false);
             set_log_category(11, false);
         },
         {{11, 0, false}, {5, 0, false}, {12, 0, true}}},
        {"threshold raised", [] { set_log_level(9); }, {{0, 9, true}, {0, 10, false}, {1, 9, true}}},
        {"logging down again", [] { set_log_up(false); },
         {{0, 0, false}, {0, -5, false}, {1, 0, false}, {15, 0, false}}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.state);
        s.enter();
        for (const query& q : s.queries) {
            // The trace names the step, the category and the level of any probe that fails.
            SCOPED_TRACE(testing::Message() << "category " << q.category << " level " << q.level);
            EXPECT_EQ(log_enabled(q.category, q.level), q.enabled);
        }
    }
}

// log_length bounds the list for the web interface; the writer's queue
// keeps every entry.
TEST(log, in_memory_list_length)
{
    // From the cases, a positive length keeps only the newest entries, a length of 0 keeps none,
    // and a negative length keeps all. The pending queue receives every message in each case. With
    // {3, 10, 3, 7}, messages 0 to 9 are logged and 7, 8 and 9 are kept, so the oldest kept is 10
    // - 3 = 7.
    struct {
        int length;
        int messages;
        int kept;
        int first_kept;   // number of the oldest entry kept
    } cases[] = {
        {100, 150, 100, 50}, {0, 5, 0, 0}, {-1, 150, 150, 0}, {3, 10, 3, 7}, {1, 1, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        clear_log();
        // Empties the queue as well, so the size check further down counts only this case's
        // messages.
        take_pending();
        set_log_length(c.length);
        for (int i = 0; i < c.messages; i++)
            log(0, 0, str::format("length %d message %d", c.length, i), str::null);
        EXPECT_EQ(entries_size(), c.kept);
        EXPECT_EQ(static_cast<int>(take_pending().size()), c.messages);
        std::vector<logged> entries = copy_entries();
        // With a length of 0 nothing is kept, so there is no oldest entry to check.
        if (!entries.empty()) {
            EXPECT_EQ(entries.front().text, "length " + std::to_string(c.length) + " message " +
                                                std::to_string(c.first_kept));
        }
    }

    // Lowering the length drops the oldest entries at the next message.
    clear_log();
    set_log_length(100);
    for (int i = 0; i < 10; i++) log(0, 0, str::format("lowered %d", i), str::null);
    // Trimming happens on the next log call, not here. The list still holds 10 entries until
    // "next" arrives, and then only the newest 3 remain.
    set_log_length(3);
    EXPECT_EQ(entries_size(), 10);
    log(0, 0, str("next"), str::null);
    EXPECT_EQ(copy_entries(), (std::vector<logged>{{0, "lowered 8", ""}, {0, "lowered 9", ""}, {0, "next", ""}}));
}

TEST(log, clear_log_keeps_pending_and_file_name)
{
    // set_log_filename replaces the template as a whole.
    EXPECT_EQ(to_std(log_file_template), "log-$.txt");
    set_log_filename(str("pbx-$.log"));
    EXPECT_EQ(to_std(log_file_template), "pbx-$.log");

    // log_file has its own guard, separate from log_mutex, which covers log_file_name.
    log_file_guard_lock();
    log_file = tmpfile();
    log_file_guard_unlock();
    log_mutex.lock();
    log_file_name = str("pbx-2024-01-01.log");
    log_mutex.unlock();

    log(0, 1, str("one"), str("doc"));
    log(0, 2, str("two"), str::null);
    // clear_log empties the in-memory list and sets log_file to null. The file name and the
    // writer's queue stay untouched.
    clear_log();
    EXPECT_EQ(entries_size(), 0);
    EXPECT_EQ(log_file, nullptr);
    EXPECT_EQ(to_std(log_file_name), "pbx-2024-01-01.log");
    EXPECT_EQ(take_pending(), (std::vector<logged>{{1, "one", "doc"}, {2, "two", ""}}));

    // The next message still goes to both lists.
    log(0, 3, str("three"), str::null);
    EXPECT_EQ(copy_entries(), (std::vector<logged>{{3, "three", ""}}));
    EXPECT_EQ(take_pending(), (std::vector<logged>{{3, "three", ""}}));
}

TEST(log, entries_carry_wall_clock_time)
{
    timestamp before = timestamp::now();
    log(0, 0, str("now"), str::null);
    // Moves the wall clock back by 86400000 ms, one day, for the second message only. The offset
    // is reset before "after" is read.
    set_test_wall_clock_offset(-86400 * 1000LL);
    log(0, 0, str("a day ago"), str::null);
    set_test_wall_clock_offset(0);
    timestamp after = timestamp::now();
    std::list<log_entry> entries;
    take_log_pending(entries);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_LE(before, entries.front().time);
    EXPECT_LE(entries.front().time, after);
    // Allows 60000 ms of slack on either side of one day, because before and after bracket both
    // calls.
    EXPECT_LE(timestamp::ms_diff(after, entries.back().time), 86400 * 1000 + 60000);
    EXPECT_GE(timestamp::ms_diff(before, entries.back().time), 86400 * 1000 - 60000);
}

// A short text cut from a received message is stored on its own, so the
// entries do not keep message buffers alive.
TEST(log, stored_text_does_not_pin_its_buffer)
{
    str message(std::string(4000, 'x').c_str());
    // Logs a 20-byte slice and a 10-byte slice of the 4000-byte value.
    log(0, 0, message.mid(100, 20), message.mid(3000, 10));
    log_mutex.lock();
    ASSERT_EQ(log_entries.size(), 1u);
    EXPECT_LT(log_entries.back().text.capacity(), 256);
    EXPECT_LT(log_entries.back().extra.capacity(), 256);
    log_mutex.unlock();
    // Taking the pending queue here also leaves it empty for the next test.
    EXPECT_EQ(take_pending(), (std::vector<logged>{{0, std::string(20, 'x'), std::string(10, 'x')}}));
}

TEST(log, scheduler_precision_line)
{
    rtimestamp::init_clock();
    set_log_up(true);
    log_scheduler_precision();   // level 8 is above the threshold 0
    EXPECT_EQ(take_pending(), std::vector<logged>{});
    // A threshold of 8 lets the level-8 line through. Its text embeds rtimestamp::cpu_offset_us in
    // microseconds.
    set_log_level(8);
    log_scheduler_precision();
    EXPECT_EQ(take_pending(),
              (std::vector<logged>{{8, "Scheduler precision is " + std::to_string(rtimestamp::cpu_offset_us) + " us", ""}}));
}

// Threads log while the level changes under them and a drain thread takes
// the entries as the log writer will: once per post of log_writer_sema.
// Every message arrives exactly once and in its thread's order, identical
// messages from several threads are counted, and nothing races.
TEST(log, threads_logging_and_draining)
{
    // Called before any thread starts. The mutex tests show that locks do nothing before this
    // point, so without it the threads would run unguarded.
    leave_single_threaded_phase();
    set_log_up(true);
    set_log_level(9);
    // The loggers log far more than 50 messages, so the list ends at this length.
    set_log_length(50);
    set_log_category(1, true);
    set_log_category(2, true);
    const int threads = 4;
    const int per_thread = 2000;
    std::atomic<bool> done{false};
    std::vector<std::string> received;
    // Counts waits that returned 2. The last check requires exactly one such post for each entry
    // received.
    int posts = 0;

    std::thread drain([&] {
        for (;;) {
            // The loop treats a result of 2 as a post and a result of 1 as a timeout. It drains
            // the queue after every wake-up, whatever the result.
            int r = log_writer_sema.wait_ms(20);
            if (r == 2) posts++;
            std::list<log_entry> entries;
            take_log_pending(entries);
            for (const log_entry& e : entries) received.push_back(to_std(e.text));
            // The loop stops only on a timeout seen after done is set. It then takes the queue
            // once more, so entries queued after the last take are not lost.
            if (r == 1 && done.load()) {
                take_log_pending(entries);
                for (const log_entry& e : entries) received.push_back(to_std(e.text));
                break;
            }
        }
    });
    std::vector<std::thread> loggers;
    for (int t = 0; t < threads; t++) {
        loggers.emplace_back([t] {
            for (int i = 0; i < per_thread; i++) {
                // Each message is checked with log_enabled before log is called, while thread 0
                // moves the threshold between 9 and 6. Level 5 passes both thresholds, so all 2000
                // messages of each thread must still arrive.
                if (log_enabled(t % 3, 5)) log(t % 3, 5, str::format("thread %d message %d", t, i), str::null);
                // Every 100 iterations, each thread logs the same level-1 text. When these calls
                // follow one another, they collapse into summaries.
                if (i % 100 == 0) log(0, 1, str("same from every thread"), str::null);
                // At multiples of 100 the threshold is set to 9, and at other multiples of 50 it
                // is set to 6.
                if (t == 0 && i % 50 == 0) set_log_level(i % 100 == 0 ? 9 : 6);
            }
        });
    }
    for (auto& l : loggers) l.join();
    // A different message ends any pending run, so its summary is queued before the drain stops.
    log(0, 0, str("last"), str::null);
    done = true;
    drain.join();

    std::vector<int> next(threads, 0);
    int same = 0;
    long long repeated = 0;
    for (const std::string& text : received) {
        int t, i, count;
        if (sscanf(text.c_str(), "thread %d message %d", &t, &i) == 2) {
            ASSERT_TRUE(t >= 0 && t < threads) << text;
            EXPECT_EQ(i, next[t]) << text;
            next[t] = i + 1;
        } else if (text == "same from every thread") {
            same++;
        } else if (sscanf(text.c_str(), "Last message repeated %d times", &count) == 1) {
            // A summary counts the first copy, which was already received on its own. "repeated 3
            // times" therefore adds 2.
            repeated += count - 1;
        } else {
            EXPECT_EQ(text, "last");
        }
    }
    for (int t = 0; t < threads; t++) EXPECT_EQ(next[t], per_thread) << t;
    // With 4 threads and 2000 / 100 = 20 copies each, there are 80 copies in all, whether received
    // directly or counted in summaries.
    EXPECT_EQ(same + repeated, threads * (per_thread / 100));
    EXPECT_EQ(posts, static_cast<int>(received.size()));
    EXPECT_EQ(entries_size(), 50);
}
