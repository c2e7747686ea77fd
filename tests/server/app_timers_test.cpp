// Tests of the application timer callbacks: the keep-alive timer's quarter-
// minute schedule and usage recording, driven by the test clocks without a
// timer thread, and the drain of the control messages.
#include "app_timers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"
#include "control_stand_ins.h"
#include "schema.h"
#include "small_services.h"

using namespace kovo;
using kovo_test::in_fresh_directory;
using kovo_test::take_log_texts;

namespace {

bool has_prefix(const std::vector<std::string>& texts, const std::string& prefix)
{
    for (const std::string& t : texts)
        if (t.rfind(prefix, 0) == 0) return true;
    return false;
}

int count_prefix(const std::vector<std::string>& texts, const std::string& prefix)
{
    int n = 0;
    for (const std::string& t : texts)
        if (t.rfind(prefix, 0) == 0) n++;
    return n;
}

}  // namespace

class app_timers : public in_fresh_directory {
protected:
    int64_t wall_offset_ms = 0;
    rtimestamp monotonic = rtimestamp::from_seconds(1000);

    void SetUp() override
    {
        in_fresh_directory::SetUp();
        define_tables();
        set_test_monotonic_fixed(monotonic);
    }
    void TearDown() override
    {
        set_test_monotonic_fixed(rtimestamp());
        set_test_wall_clock_offset(0);
        in_fresh_directory::TearDown();
    }
    // Moves both clocks to the first entry of http_thread_queue and runs it;
    // returns the log texts of the run.
    std::vector<std::string> run_next_timer()
    {
        rtimestamp now;
        uint64_t serial = 0;
        int ms = http_thread_queue.time_to_first(now, serial, false);
        EXPECT_GE(ms, 0);
        wall_offset_ms += ms;
        monotonic += rtimestamp::from_ms(ms);
        set_test_wall_clock_offset(wall_offset_ms);
        set_test_monotonic_fixed(monotonic);
        take_log_texts();
        EXPECT_TRUE(http_thread_queue.run_first(serial));
        return take_log_texts();
    }
};

TEST_F(app_timers, keep_alive_runs_after_10_s_then_every_quarter_minute)
{
    // The wall clock at 7.5 s past a full minute.
    int64_t real_ms = read_system_clock_ns(CLOCK_REALTIME) / 1000000;
    wall_offset_ms = (real_ms / 60000 + 1) * 60000 + 7500 - real_ms;
    set_test_wall_clock_offset(wall_offset_ms);
    timestamp started = timestamp::now();
    // One CO line is seized, one is free: only the seized one is checked.
    int seized = colines.add_row(false);
    colines.set(seized, colines_user, str("41"), false, false);
    colines.add_row(false);

    keep_alive_timeout.start(http_thread_queue, rtimestamp::from_seconds(10), callback(keep_alive_timer));

    std::vector<int> seconds_of_minute;
    timestamp last_recording;
    for (int run = 0; run < 20; run++) {
        SCOPED_TRACE(run);
        std::vector<std::string> texts = run_next_timer();
        timestamp now = timestamp::now();
        seconds_of_minute.push_back(static_cast<int>(now.seconds() % 60));
        if (run == 0) {
            EXPECT_EQ(timestamp::seconds_diff(now, started), 10);
        }

        EXPECT_TRUE(has_prefix(texts, "evaluate_service_flags:"));
        EXPECT_TRUE(has_prefix(texts, "run_due_wakeup_calls:"));
        EXPECT_EQ(count_prefix(texts, "check_coline_seize_timeout:"), 1);
        // Usage: on the first run, then on the first run more than 240 s
        // after the last recording.
        bool due = run == 0 || timestamp::seconds_diff(now, last_recording) > 240;
        EXPECT_EQ(has_prefix(texts, "record_trunk_usage:"), due);
        EXPECT_EQ(has_prefix(texts, "record_system_usage:"), due);
        if (due) last_recording = now;
        EXPECT_TRUE(keep_alive_timeout.is_set());
    }
    std::vector<int> expected = {17};
    for (int run = 1; run < 20; run++) expected.push_back(((run + 1) * 15) % 60);
    EXPECT_EQ(seconds_of_minute, expected);
    keep_alive_timeout.cancel();
}

TEST_F(app_timers, control_messages_queued_together_are_handled_in_one_drain)
{
    set_ctrl_drain(vantrel_soap);
    queue_ctrl_soap(str("<first/>"));
    queue_ctrl_soap(str("<second/>"));
    EXPECT_EQ(ctrl_queue_size(), 2);
    EXPECT_EQ(http_thread_queue.count_entries(), 1);

    std::vector<std::string> texts = run_next_timer();
    EXPECT_EQ(texts, (std::vector<std::string>{"handle_ctrl_soap: not built yet, would dispatch <first/>",
                                               "handle_ctrl_soap: not built yet, would dispatch <second/>"}));
    EXPECT_EQ(ctrl_queue_size(), 0);
    EXPECT_EQ(http_thread_queue.count_entries(), 0);

    // A later message gets a drain of its own.
    queue_ctrl_soap(str("<third/>"));
    EXPECT_EQ(run_next_timer().size(), 1u);
    set_ctrl_drain(nullptr);
}
