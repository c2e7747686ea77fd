// End-to-end tests of the SIP transport of the running server, against
// real peers: a raw UDP keep-alive PING, the RFC 3489 client of package
// stun-client ("stun"), SIPp (package sip-tester) sending OPTIONS over UDP
// and TCP, junk datagrams and a junk flood. Each test starts the server
// program in a fresh data directory with every service on a free high
// loopback port (SIP on one port number for UDP and TCP) and reads its log
// echo from a file. Waits are bounded: polls with deadlines, never a fixed
// sleep.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using clock_type = std::chrono::steady_clock;
constexpr auto start_deadline = std::chrono::seconds(30);
constexpr auto step_deadline = std::chrono::seconds(10);

int milliseconds_left(clock_type::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock_type::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

std::string file_content(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

sockaddr_in loopback(int port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    return a;
}

int bound_socket(int type, int port)
{
    int fd = socket(AF_INET, type, 0);
    sockaddr_in a = loopback(port);
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

int port_of(int fd)
{
    sockaddr_in a{};
    socklen_t n = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    return ntohs(a.sin_port);
}

// A port free on 127.0.0.1 for this type, or for UDP and TCP both.
int free_port(int type)
{
    int fd = bound_socket(type, 0);
    int port = port_of(fd);
    close(fd);
    return port;
}

int free_udp_and_tcp_port()
{
    for (;;) {
        int udp = bound_socket(SOCK_DGRAM, 0);
        int port = port_of(udp);
        int tcp = bound_socket(SOCK_STREAM, port);
        close(udp);
        if (tcp >= 0) {
            close(tcp);
            return port;
        }
    }
}

// A UDP socket on a free loopback port that talks to the server's port.
struct udp_client {
    int fd = bound_socket(SOCK_DGRAM, 0);
    int port = port_of(fd);
    ~udp_client() { close(fd); }

    void send_to(int to_port, const std::string& data)
    {
        sockaddr_in a = loopback(to_port);
        sendto(fd, data.data(), data.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    // One datagram, or "" after ms.
    std::string receive(int ms)
    {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, ms) != 1) return "";
        char buffer[4096];
        ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : "";
    }
};

std::string ping_text(int from_port)
{
    return "PING sip:pbx@127.0.0.1 SIP/2.0\r\nVia: SIP/2.0/UDP 127.0.0.1:" + std::to_string(from_port) +
           ";branch=z9hG4bKping\r\nFrom: <sip:probe@127.0.0.1>;tag=p1\r\nTo: <sip:pbx@127.0.0.1>\r\n"
           "Call-ID: ping-1\r\nCSeq: 1 PING\r\nContent-Length: 0\r\n\r\n";
}

// Runs a program with its output in a file; its exit status, or -1 when
// it had to be killed at the deadline.
int run_program(const std::vector<std::string>& args, const std::string& output_file,
                clock_type::time_point deadline)
{
    pid_t pid = fork();
    if (pid == 0) {
        int out = open(output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int null_fd = open("/dev/null", O_RDONLY);
        dup2(null_fd, 0);
        dup2(out, 1);
        dup2(out, 2);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    pollfd p{pidfd, POLLIN, 0};
    if (poll(&p, 1, milliseconds_left(deadline)) <= 0) kill(pid, SIGKILL);
    close(pidfd);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The server running in a fresh data directory, its log echo in a file.
class sip_transport_e2e : public ::testing::Test {
protected:
    std::string dir;
    std::string log_file;
    int sip_port = 0;
    pid_t pid = -1;

    void SetUp() override
    {
        char pattern[] = "/tmp/kovo_sip_e2e_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        log_file = dir + "/stderr.txt";
        sip_port = free_udp_and_tcp_port();
        std::string sip = "127.0.0.1:" + std::to_string(sip_port);
        std::string settings = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<pbx-config>";
        auto add = [&](const char* key, const std::string& value) {
            settings += std::string("<") + key + ">" + value + "</" + key + ">";
        };
        for (const char* key : {"ip_http_port", "ip_https_port", "ip_ldap_port", "ip_sip_tls_port"})
            add(key, "127.0.0.1:" + std::to_string(free_port(SOCK_STREAM)));
        for (const char* key : {"ip_snmp_port", "ip_tftp_port"})
            add(key, "127.0.0.1:" + std::to_string(free_port(SOCK_DGRAM)));
        add("ip_sip_udp_port", sip);
        add("ip_sip_tcp_port", sip);
        settings += "</pbx-config>\n";
        std::ofstream(dir + "/pbx.xml") << settings;

        pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int out = open(log_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int null_fd = open("/dev/null", O_RDWR);
            dup2(null_fd, 0);
            dup2(null_fd, 1);
            dup2(out, 2);
            static std::string program = PBX_SERVER_BINARY;
            std::vector<char*> argv = {program.data(), const_cast<char*>("--no-daemon"), const_cast<char*>("--dir"),
                                       dir.data(), const_cast<char*>("--log"), const_cast<char*>("9"), nullptr};
            execv(program.c_str(), argv.data());
            _exit(127);
        }
        ASSERT_TRUE(wait_for_log({"TCP: Opening socket on " + sip}, clock_type::now() + start_deadline))
            << file_content(log_file);
    }
    void TearDown() override
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    std::string log_text() { return file_content(log_file); }

    // Looks at the log echo until every wanted text is in it or the
    // deadline passes.
    bool wait_for_log(const std::vector<std::string>& wanted, clock_type::time_point deadline)
    {
        for (;;) {
            std::string text = log_text();
            bool all = true;
            for (const std::string& w : wanted) all = all && text.find(w) != std::string::npos;
            if (all) return true;
            if (milliseconds_left(deadline) == 0) return false;
            pollfd none{-1, 0, 0};
            poll(&none, 1, 20);
        }
    }

    // A PING from client answered within the deadline; a lost datagram is
    // sent again after 500 ms.
    std::string ping(udp_client& client, clock_type::time_point deadline)
    {
        while (milliseconds_left(deadline) > 0) {
            client.send_to(sip_port, ping_text(client.port));
            std::string answer = client.receive(std::min(500, milliseconds_left(deadline)));
            if (!answer.empty()) return answer;
        }
        return "";
    }
};

}  // namespace

TEST_F(sip_transport_e2e, keep_alive_stun_and_junk_on_the_udp_port)
{
    udp_client client;
    std::string answer = ping(client, clock_type::now() + step_deadline);
    EXPECT_EQ(answer.substr(0, answer.find("\r\n")), "SIP/2.0 200 Keep Alive");
    // The Via goes back as it came.
    EXPECT_NE(answer.find("Via: SIP/2.0/UDP 127.0.0.1:" + std::to_string(client.port) + ";branch=z9hG4bKping\r\n"),
              std::string::npos)
        << answer;

    // The RFC 3489 client learns its own address and port.
    std::string stun_output = dir + "/stun.txt";
    run_program({"stun", "127.0.0.1:" + std::to_string(sip_port), "-v"}, stun_output,
                clock_type::now() + step_deadline);
    EXPECT_NE(file_content(stun_output).find("MappedAddress = 127.0.0.1:"), std::string::npos)
        << file_content(stun_output);

    // Keep-alive line ends are silent, five junk bytes are logged.
    udp_client junk;
    junk.send_to(sip_port, "\r\n\r\n");
    junk.send_to(sip_port, "junk!");
    std::string prefix = "Illegal pdu(127.0.0.1:" + std::to_string(junk.port);
    EXPECT_TRUE(wait_for_log({prefix + "=5): 6a756e6b21"}, clock_type::now() + step_deadline));
    EXPECT_EQ(log_text().find(prefix + "=4)"), std::string::npos);
}

TEST_F(sip_transport_e2e, sipp_options_over_udp_and_tcp_reach_the_dispatcher)
{
    std::string scenario = std::string(PBX_TEST_DATA_DIR) + "/sip_transport/options_uac.xml";
    std::string target = "127.0.0.1:" + std::to_string(sip_port);
    struct {
        const char* transport_option;
        const char* transport;
        const char* via_transport;
    } cases[] = {{"u1", "udp", "UDP"}, {"t1", "tcp", "TCP"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.transport);
        int local_port = free_udp_and_tcp_port();
        std::string output = dir + "/sipp_" + c.transport + ".txt";
        int status = run_program({"sipp", "-sf", scenario, "-i", "127.0.0.1", "-p", std::to_string(local_port), "-m",
                                  "3", "-r", "10", "-t", c.transport_option, "-nostdin", "-timeout", "10s", target},
                                 output, clock_type::now() + step_deadline);
        EXPECT_EQ(status, 0) << file_content(output);
        // Each request dispatched with its Via rewritten for the source:
        // the private sent-by gets received=, rport gets the source port.
        std::string from = std::string(" from ") + c.transport + ":127.0.0.1:" + std::to_string(local_port) +
                           ", Via: SIP/2.0/" + c.via_transport + " 192.0.2.1:" + std::to_string(local_port) +
                           ";branch=z9hG4bK-";
        std::string via_end = ";rport=" + std::to_string(local_port) + ";received=127.0.0.1";
        ASSERT_TRUE(wait_for_log({"travel_forward: OPTIONS sip:service@" + target + from}, clock_type::now() + step_deadline));
        std::string text = log_text();
        int dispatched = 0;
        for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + 1)) {
            dispatched++;
            size_t line_end = text.find('\n', at);
            std::string line = text.substr(at, line_end - at);
            EXPECT_EQ(line.substr(line.size() - via_end.size()), via_end) << line;
        }
        EXPECT_EQ(dispatched, 3);
    }
    EXPECT_TRUE(wait_for_log({"Received SIP connection 1 from 127.0.0.1:", "Release SIP thread 1"},
                             clock_type::now() + step_deadline));
}

TEST_F(sip_transport_e2e, a_junk_flood_does_not_stop_keep_alives)
{
    // Rounds of a burst of junk as fast as the socket takes it (more than
    // the server's receive buffer holds), each followed by a PING that
    // queues behind the junk; a PING the full buffer dropped is sent
    // again after 500 ms.
    udp_client junk;
    udp_client client;
    constexpr int rounds = 10;
    constexpr int burst = 2000;
    int answered = 0;
    for (int round = 0; round < rounds; round++) {
        for (int i = 0; i < burst; i++) junk.send_to(sip_port, "junk" + std::to_string(round * burst + i));
        std::string answer = ping(client, clock_type::now() + step_deadline);
        if (answer.rfind("SIP/2.0 200 Keep Alive\r\n", 0) == 0) answered++;
    }
    EXPECT_EQ(answered, rounds);
    EXPECT_NE(log_text().find("Illegal pdu(127.0.0.1:" + std::to_string(junk.port) + "="), std::string::npos);
}
