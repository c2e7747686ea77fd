// The media loop: the CPU meter's samples and percentage, one pass serving
// the media layer's ready sockets with the receive time, at most one timer
// per pass, and the 200 ms wake-up that runs nothing when no timer is due
// within 300 ms.
#include "media_loop.h"

#include <gtest/gtest.h>

#include "../net/socket_test_support.h"
#include "process.h"
#include "timer.h"
#include "udp.h"

using namespace kovo;

TEST(media_cpu_meter, samples_and_percentage)
{
    auto ms = [](int v) { return rtimestamp::from_ms(v); };
    struct {
        const char* name;
        rtimestamp last_wait_end, wait_start, wait_end;
        int percent;   // of this sample alone
    } cases[] = {
        {"10 busy, 90 idle", ms(1000), ms(1010), ms(1100), 10},
        {"no previous wait", rtimestamp(), ms(1010), ms(1100), 0},
        {"no timer lookup", ms(1000), rtimestamp(), ms(1100), 0},
        {"busy over 50 ms", ms(1000), ms(1051), ms(1100), 0},
        {"busy exactly 50 ms", ms(1000), ms(1050), ms(1100), 50},
        {"stale wait start", ms(1000), ms(990), ms(1100), 0},
        {"idle negative", ms(1000), ms(1010), ms(1005), 0},
    };
    media_busy_percent();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        account_media_wait(c.last_wait_end, c.wait_start, c.wait_end);
        EXPECT_EQ(media_busy_percent(), c.percent);
        EXPECT_EQ(media_busy_percent(), 0);   // each call starts a new measurement
    }
    // Samples add up until the next reading.
    account_media_wait(ms(1), ms(31), ms(51));
    account_media_wait(ms(51), ms(61), ms(201));
    EXPECT_EQ(media_busy_percent(), 20);
}

namespace {

struct served_socket {
    int owner;
    int kind;
    rtimestamp receive_time;
};
std::vector<served_socket>& served = *new std::vector<served_socket>;
UDP* test_socket = nullptr;
int timer_runs = 0;

void collect(std::vector<media_socket>& sockets)
{
    if (test_socket) sockets.push_back(media_socket{test_socket->fd(), 7, 2});
}

void read_socket(const media_socket& socket, rtimestamp receive_time)
{
    str data;
    transport_address source;
    test_socket->receive(data, source);
    served.push_back({socket.owner, socket.kind, receive_time});
}

void count_timer_run() { timer_runs++; }

}  // namespace

class media_loop : public ::testing::Test {
protected:
    media_loop_state state;
    semaphore sleeper;
    UDP sock;
    socket_test::loopback_peer peer{SOCK_DGRAM, false};

    void SetUp() override
    {
        rtimestamp::init_clock();
        served.clear();
        timer_runs = 0;
        ASSERT_TRUE(sock.open(0, parse_ip_address(str("127.0.0.1")), false));
        set_media_sockets(collect, read_socket);
    }
    void TearDown() override
    {
        test_socket = nullptr;
        set_media_sockets(nullptr, nullptr);
    }

    void pass()
    {
        srv_run_mutex.lock();
        run_media_loop_pass(state, sleeper);
        srv_run_mutex.unlock();
    }
};

TEST_F(media_loop, ready_sockets_and_due_timers)
{
    test_socket = &sock;
    timeout later;
    timeout due;
    later.start(rtp_thread_queue, rtimestamp::from_seconds(10), callback(count_timer_run));

    // A datagram ends the wait: served with the time the wait ended, no
    // timer runs.
    ASSERT_TRUE(peer.send_to(false, sock.local_port(), "rtp"));
    pass();
    ASSERT_EQ(served.size(), 1u);
    EXPECT_EQ(served[0].owner, 7);
    EXPECT_EQ(served[0].kind, 2);
    EXPECT_FALSE(served[0].receive_time.is_zero());
    EXPECT_EQ(served[0].receive_time, state.wait_end);
    EXPECT_EQ(timer_runs, 0);

    // A due timer and a ready socket: the timer runs once and the socket is
    // still served, stamped when it was read.
    due.start(rtp_thread_queue, rtimestamp(), callback(count_timer_run));
    ASSERT_TRUE(peer.send_to(false, sock.local_port(), "rtp"));
    ASSERT_TRUE(socket_test::wait_for(sock.fd(), POLLIN));
    pass();
    EXPECT_EQ(timer_runs, 1);
    ASSERT_EQ(served.size(), 2u);
    EXPECT_FALSE(served[1].receive_time.is_zero());
    EXPECT_TRUE(state.wait_end.is_zero());
    EXPECT_TRUE(later.is_set());
}

TEST_F(media_loop, without_sockets_the_semaphore_waits)
{
    // A timer due soon runs at the end of the wait.
    timeout soon;
    soon.start(rtp_thread_queue, rtimestamp::from_ms(20), callback(count_timer_run));
    pass();
    EXPECT_EQ(timer_runs, 1);
    EXPECT_FALSE(soon.is_set());

    // A timer due beyond 300 ms: the pass wakes after 200 ms and runs
    // nothing; nor does an empty queue.
    timeout far;
    far.start(rtp_thread_queue, rtimestamp::from_ms(2000), callback(count_timer_run));
    rtimestamp start = rtimestamp::now();
    pass();
    EXPECT_EQ(timer_runs, 1);
    EXPECT_TRUE(far.is_set());
    EXPECT_GE(rtimestamp::ms_diff(rtimestamp::now(), start), media_wait_capped_ms - 2);
    far.cancel();
    pass();
    EXPECT_EQ(timer_runs, 1);
    // Semaphore waits measure nothing: an idle loop reads 0 %.
    EXPECT_EQ(media_busy_percent(), 0);
}
