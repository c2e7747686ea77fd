// The log writer: lines and file names, the daily file driven by the test
// clock with removal of the file log_keep days old, a file that cannot be
// opened, echo to standard error, forwarding to a syslog receiver on a
// loopback port, and the writer thread, which must not keep threads that
// log waiting while its disk is slow.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "clock.h"
#include "log.h"
#include "log_writer.h"
#include "settings.h"
#include "start_threads.h"
#include "support/test_support.h"
#include "syslog_client.h"

using namespace kovo;
using kovo_test::disk_content;
using kovo_test::exists;
using kovo_test::put_file;
using kovo_test::to_std;

namespace {

// Seconds since 1970 of a UTC date and time.
int64_t utc(int year, int month, int day, int hour, int minute, int second)
{
    tm t = {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return static_cast<int64_t>(timegm(&t));
}

// Runs in a fresh directory, in UTC, with logging on and the writer's state
// as at start-up.
class log_writer : public ::testing::Test {
protected:
    std::string dir;
    std::string old_cwd;

    void SetUp() override
    {
        char pattern[] = "/tmp/kovo_log_writer_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        old_cwd = std::filesystem::current_path();
        std::filesystem::current_path(dir);
        setenv("TZ", "UTC0", 1);
        tzset();
        set_log_up(true);
        set_log_level(9);
        set_log_filename(str("log-$.txt"));
        set_setting_raw(setting_log_keep, str("3"));
        write_pending_log_entries();
    }
    void TearDown() override
    {
        set_test_wall_clock_offset(0);
        std::filesystem::current_path(old_cwd);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // Queues a message stamped at the given second (a little after it, so
    // the entry cannot slip into the next second) and writes it.
    void log_at(int64_t seconds, int level, const char* text, const char* extra = "")
    {
        set_test_wall_clock_offset(0);
        int64_t now_ms = static_cast<int64_t>(timestamp::now().ms);
        set_test_wall_clock_offset(seconds * 1000 + 100 - now_ms);
        log(0, level, str(text), str(extra));
        log(0, level, str("-"), str::null);   // a different message, so the next one is never a repeat
        set_test_wall_clock_offset(0);
        write_pending_log_entries();
    }
};

// A UDP socket on loopback, read with a bounded wait.
using receiver = kovo_test::udp_receiver;

}  // namespace

TEST(format_log_line, lines_and_file_names)
{
    tm t = {};
    t.tm_year = 124;
    t.tm_mon = 3;
    t.tm_mday = 5;
    t.tm_hour = 9;
    t.tm_min = 7;
    t.tm_sec = 3;
    struct {
        int level;
        const char* text;
        const char* extra;
        const char* line;
    } lines[] = {
        {5, "text", "", "[5] 20240405090703: text"},
        {0, "", "", "[0] 20240405090703: "},
        {9, "head", "body\r\nmore", "[9] 20240405090703: head\nbody\r\nmore"},
    };
    for (const auto& c : lines) {
        SCOPED_TRACE(c.line);
        log_entry entry{c.level, timestamp(), str(c.text), str(c.extra)};
        EXPECT_EQ(to_std(format_log_line(entry, t)), c.line);
    }
    struct {
        const char* pattern;
        const char* name;
    } names[] = {
        {"log-$.txt", "log-2024-04-05.txt"},
        {"x$y$z", "x2024-04-05y$z"},
        {"plain.txt", "plain.txt"},
        {"$", "2024-04-05"},
        {"", ""},
    };
    for (const auto& c : names) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(to_std(format_log_file_name(str(c.pattern), t)), c.name);
    }
}

TEST_F(log_writer, daily_files_and_removal_of_old_ones)
{
    struct {
        const char* keep;
        const char* removed;   // of the files of 1 to 3 April
    } cases[] = {
        {"3", "log-2024-04-02.txt"},
        {"4", "log-2024-04-01.txt"},
        {"0", nullptr},
        {"-2", nullptr},
        {"x", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keep);
        const char* old_files[] = {"log-2024-04-01.txt", "log-2024-04-02.txt", "log-2024-04-03.txt"};
        for (const char* f : old_files) put_file(f, "old\n");
        clear_log();   // the open file is about to be removed; the next entry makes it anew
        std::filesystem::remove("log-2024-04-04.txt");
        std::filesystem::remove("log-2024-04-05.txt");
        set_setting_raw(setting_log_keep, str(c.keep));

        log_at(utc(2024, 4, 4, 23, 59, 59), 5, "late");
        log_at(utc(2024, 4, 5, 9, 7, 3), 3, "early", "extra\ntext");
        EXPECT_EQ(disk_content("log-2024-04-04.txt"), "[5] 20240404235959: late\n[5] 20240404235959: -\n");
        EXPECT_EQ(disk_content("log-2024-04-05.txt"),
                  "[3] 20240405090703: early\nextra\ntext\n[3] 20240405090703: -\n");
        for (const char* f : old_files) EXPECT_EQ(exists(f), !c.removed || std::string(f) != c.removed) << f;
        // Back to the 4th for the next case: another change of files.
        log_at(utc(2024, 4, 4, 0, 0, 0), 5, "reset");
    }
}

TEST_F(log_writer, patterns_without_a_date_and_without_a_file)
{
    set_log_filename(str("x$y$z"));
    log_at(utc(2024, 4, 5, 9, 7, 3), 5, "one");
    EXPECT_EQ(disk_content("x2024-04-05y$z"), "[5] 20240405090703: one\n[5] 20240405090703: -\n");

    set_log_filename(str("pbx.log"));
    log_at(utc(2024, 4, 5, 9, 7, 3), 5, "two");
    log_at(utc(2024, 4, 6, 9, 7, 3), 5, "three");
    EXPECT_EQ(disk_content("pbx.log"),
              "[5] 20240405090703: two\n[5] 20240405090703: -\n[5] 20240406090703: three\n[5] 20240406090703: -\n");

    // clear_log closes the file; the next entry appends to the same one.
    clear_log();
    log_at(utc(2024, 4, 6, 9, 7, 4), 5, "four");
    EXPECT_NE(disk_content("pbx.log").find("three\n[5] 20240406090703: -\n[5] 20240406090704: four\n"),
              std::string::npos);

    set_log_filename(str::null);
    size_t files = std::distance(std::filesystem::directory_iterator("."), std::filesystem::directory_iterator());
    log_at(utc(2024, 4, 6, 9, 7, 5), 5, "five");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), std::filesystem::directory_iterator()),
              static_cast<long>(files));
    EXPECT_EQ(disk_content("pbx.log").find("five"), std::string::npos);
}

TEST_F(log_writer, unopenable_file_is_tried_again)
{
    set_log_filename(str("missing/log-$.txt"));
    log_at(utc(2024, 4, 5, 9, 7, 3), 5, "lost");
    log_mutex.lock();
    EXPECT_EQ(to_std(log_file_name), "missing/log-2024-04-05.txt");   // remembered even though the open failed
    log_mutex.unlock();
    std::filesystem::create_directory("missing");
    log_at(utc(2024, 4, 5, 9, 7, 4), 5, "kept");
    EXPECT_EQ(disk_content("missing/log-2024-04-05.txt"), "[5] 20240405090704: kept\n[5] 20240405090704: -\n");
}

TEST_F(log_writer, echo_to_standard_error)
{
    set_log_filename(str::null);
    fflush(stderr);
    int saved = dup(2);
    int capture = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(capture, 0);
    dup2(capture, 2);
    log_at(utc(2024, 4, 5, 9, 7, 3), 5, "quiet");
    set_log_console(true);
    log_at(utc(2024, 4, 5, 9, 7, 4), 6, "shown", "with extra");
    set_log_console(false);
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
    close(capture);
    EXPECT_EQ(disk_content("stderr.txt"), "[6] 20240405090704: shown\nwith extra\n[6] 20240405090704: -\n");
}

TEST_F(log_writer, forwards_to_the_syslog_server)
{
    receiver server;
    ASSERT_GT(server.port, 0);
    sl_client.server_port = server.port;
    sl_client.local_port = 0;
    set_syslog_server(str("127.0.0.1"));
    write_pending_log_entries();   // the client's own announcement
    while (server.receive() != "<none>") {
    }
    std::string host = to_std(sl_client.host_name());

    log_at(utc(2024, 4, 5, 9, 7, 3), 7, "Ready");
    EXPECT_EQ(server.receive(), "<134>Apr 05 09:07:03 " + host + " Ready ");
    EXPECT_EQ(server.receive(), "<134>Apr 05 09:07:03 " + host + " - ");

    set_syslog_server(str::null);
    log_at(utc(2024, 4, 5, 9, 7, 4), 7, "Gone");
    EXPECT_EQ(server.receive(), "<none>");
}

// The writer thread writes what is logged; and while its disk is stuck
// (here: log_file_guard held, as during a slow write) other threads can
// still log, because the writer holds no log lock while it writes.
TEST_F(log_writer, thread_does_not_block_threads_that_log)
{
    leave_single_threaded_phase();
    ASSERT_TRUE(start_log_writer());
    set_log_filename(str("thread.log"));
    log(0, 5, str("through the thread"), str::null);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (disk_content("thread.log").find("through the thread") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_NE(disk_content("thread.log").find("through the thread"), std::string::npos);

    log_file_guard_lock();
    log(0, 5, str("writer gets stuck on this one"), str::null);
    // Another thread waits until the writer has taken that entry (and is
    // stuck writing it), then logs. Both need log_mutex, so a writer that
    // held it while writing would stop them, and this thread's bounded wait
    // would end without the flag.
    std::atomic<bool> logged{false};
    std::thread other([&] {
        auto taken_deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            log_mutex.lock();
            bool taken = log_pending.empty();
            log_mutex.unlock();
            if (taken || std::chrono::steady_clock::now() > taken_deadline) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        log(0, 5, str("from another thread"), str::null);
        logged = true;
    });
    deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!logged && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(logged.load());
    log_file_guard_unlock();
    other.join();

    deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (disk_content("thread.log").find("from another thread") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_NE(disk_content("thread.log").find("writer gets stuck on this one"), std::string::npos);
    EXPECT_NE(disk_content("thread.log").find("from another thread"), std::string::npos);
}
