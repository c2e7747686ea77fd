// Tests of the worker threads: their order of creation, and the media
// thread's scheduling and CPU affinity requests through the fake host.
#include "start_threads.h"

#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "support/test_support.h"
#include "../host_fake.h"
#include "service_port.h"
#include "setting_indexes.h"
#include "settings.h"

using namespace kovo;
using kovo_test::free_loopback_port;
using kovo_test::in_fresh_directory;
using kovo_test::take_log_texts;

namespace {

// The worker threads never end: the process ends without static destructors.
::testing::Environment* const ending = ::testing::AddGlobalTestEnvironment(new kovo_test::end_without_destructors);

// The names of this process's threads in the order the kernel gave out
// their ids, which is the order of creation.
std::vector<std::string> thread_names_by_creation()
{
    std::vector<std::pair<long, std::string>> threads;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        threads.emplace_back(std::stol(task.path().filename().string()), name);
    }
    std::sort(threads.begin(), threads.end());
    std::vector<std::string> names;
    for (const auto& t : threads) names.push_back(t.second);
    return names;
}

}  // namespace

class start_threads_fixture : public in_fresh_directory {};

TEST_F(start_threads_fixture, nine_worker_threads_start_in_order)
{
    take_log_texts();
    // The SIP thread opens its ports: keep them off the standard ones (a
    // parallel test or a SIP service of the host may hold those), and a
    // busy port must not end the test process.
    check_ports = false;
    auto loopback = [](int type) { return str::format("127.0.0.1:%d", free_loopback_port(type)); };
    set_setting_raw(setting_ip_sip_udp_port, loopback(SOCK_DGRAM));
    set_setting_raw(setting_ip_sip_tcp_port, loopback(SOCK_STREAM));
    set_setting_raw(setting_ip_sip_tls_port, loopback(SOCK_STREAM));
    start_threads();
    const std::vector<std::string> workers = {"media",      "sip",          "sip timers", "app timers", "email",
                                              "web client", "housekeeping", "log writer", "audio files"};
    // Without the test's own thread (and a sanitizer's, if any).
    std::vector<std::string> names;
    for (const std::string& name : thread_names_by_creation())
        if (std::find(workers.begin(), workers.end(), name) != workers.end()) names.push_back(name);
    EXPECT_EQ(names, workers);
    EXPECT_FALSE(single_threaded.load());
}

TEST_F(start_threads_fixture, media_affinity_from_the_setting)
{
    struct {
        const char* setting;
        bool granted;
        const char* action;
        const char* logged;
    } cases[] = {
        {"3", true, "affinity 3", "Set process affinity to 3"},
        {"", true, "affinity 1", "Set process affinity to 1"},          // not a number: CPU 0 only
        {" 12 ", true, "affinity 12", "Set process affinity to 12"},
        {"two", true, "affinity 1", "Set process affinity to 1"},
        {"3", false, "affinity 3", "Set process affinity to 3 failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        kovo_test::fake_host_answers answers;
        answers.affinity_granted = c.granted;
        kovo_test::set_fake_host_answers(answers);
        kovo_test::clear_fake_host_actions();
        set_setting_raw(setting_affinity_mask, str(c.setting));
        take_log_texts();

        set_media_affinity();

        EXPECT_EQ(kovo_test::fake_host_actions(), std::vector<std::string>{c.action});
        EXPECT_EQ(take_log_texts(), std::vector<std::string>{c.logged});
    }
    kovo_test::reset_fake_host_answers();
}

TEST_F(start_threads_fixture, media_scheduling)
{
    struct {
        bool granted;
        const char* logged;
    } cases[] = {
        {true, "Set scheduling priority to 1"},
        {false, "Could not set scheduling priority"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.logged);
        kovo_test::fake_host_answers answers;
        answers.realtime_granted = c.granted;
        kovo_test::set_fake_host_answers(answers);
        kovo_test::clear_fake_host_actions();
        set_setting_raw(setting_affinity_mask, str("1"));
        take_log_texts();

        set_media_scheduling();

        EXPECT_EQ(kovo_test::fake_host_actions(), (std::vector<std::string>{"realtime", "affinity 1"}));
        EXPECT_EQ(take_log_texts(), (std::vector<std::string>{c.logged, "Set process affinity to 1"}));
    }
    kovo_test::reset_fake_host_answers();
}
