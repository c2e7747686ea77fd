// test_support.h: helpers the test programs share, built without the code
// under test: str to and from std::string, files read and written directly,
// the log entries queued for the log writer since the last look, a fixture
// that runs each test in a fresh temporary working directory (every TEST is
// its own process under CTest, so changing directory is safe), a loopback
// port free at the moment of asking, and the output of a shell command.
#pragma once

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <list>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "log.h"
#include "str.h"

namespace kovo_test {

inline std::string to_std(const kovo::str& s) { return std::string(s.bytes(), static_cast<size_t>(s.length())); }

inline kovo::str from_std(const std::string& s) { return kovo::str(s.data(), static_cast<int>(s.size())); }

// The file's bytes, or "<missing>" when it cannot be opened.
inline std::string disk_content(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return "<missing>";
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The file's bytes, or nothing when it cannot be opened.
inline std::string read_bytes(const std::string& path)
{
    std::string bytes;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return bytes;
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) bytes.append(chunk, n);
    fclose(f);
    return bytes;
}

// Writes the file whole, creating its parent directories.
inline void put_file(const std::string& path, const std::string& content)
{
    std::filesystem::path p(path);
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

inline bool exists(const std::string& path) { return std::filesystem::exists(path); }

// A log entry as queued: level and text.
struct log_line {
    int level;
    std::string text;
    bool operator==(const log_line& o) const { return level == o.level && text == o.text; }
};
inline std::ostream& operator<<(std::ostream& os, const log_line& l)
{
    return os << "{" << l.level << ", \"" << l.text << "\"}";
}

// Every entry queued for the log writer since the last call.
inline std::vector<log_line> take_log()
{
    std::list<kovo::log_entry> entries;
    kovo::take_log_pending(entries);
    std::vector<log_line> out;
    for (const kovo::log_entry& e : entries) out.push_back({e.level, to_std(e.text)});
    return out;
}

// The texts of every log entry queued since the last call.
inline std::vector<std::string> take_log_texts()
{
    std::list<kovo::log_entry> entries;
    kovo::take_log_pending(entries);
    std::vector<std::string> texts;
    for (const kovo::log_entry& e : entries) texts.push_back(to_std(e.text));
    return texts;
}

// A port free on 127.0.0.1 at the moment of asking (SOCK_STREAM or
// SOCK_DGRAM).
inline int free_loopback_port(int type)
{
    int fd = socket(AF_INET, type, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    close(fd);
    return ntohs(a.sin_port);
}

// A plain datagram socket on loopback (IPv4 or IPv6) on a free port, read
// with a bounded wait of two seconds ("<none>" when nothing came).
struct udp_receiver {
    int fd = -1;
    int port = 0;
    udp_receiver(const udp_receiver&) = delete;
    udp_receiver& operator=(const udp_receiver&) = delete;
    explicit udp_receiver(bool v6 = false)
    {
        fd = socket(v6 ? AF_INET6 : AF_INET, SOCK_DGRAM, 0);
        sockaddr_storage s = {};
        socklen_t n;
        if (v6) {
            auto* a = reinterpret_cast<sockaddr_in6*>(&s);
            a->sin6_family = AF_INET6;
            a->sin6_addr = in6addr_loopback;
            n = sizeof *a;
        } else {
            auto* a = reinterpret_cast<sockaddr_in*>(&s);
            a->sin_family = AF_INET;
            a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            n = sizeof *a;
        }
        if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&s), n) != 0) return;
        getsockname(fd, reinterpret_cast<sockaddr*>(&s), &n);
        port = ntohs(v6 ? reinterpret_cast<sockaddr_in6*>(&s)->sin6_port : reinterpret_cast<sockaddr_in*>(&s)->sin_port);
    }
    ~udp_receiver()
    {
        if (fd >= 0) close(fd);
    }
    std::string receive()
    {
        pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, 2000) != 1) return "<none>";
        char buffer[4096];
        ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        return n < 0 ? "<error>" : std::string(buffer, static_cast<size_t>(n));
    }
};

// The standard output of a shell command, or nothing with ok false.
inline std::string run_command(const std::string& command, bool& ok)
{
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    ok = p != nullptr;
    if (!p) return out;
    char buffer[256];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    ok = pclose(p) == 0;
    return out;
}

// Each test runs in a fresh temporary working directory, removed after it,
// with logging on at level 9 and nothing pending.
// For a test program whose tests start the worker threads, which never
// end: the process ends as the server does, without running the static
// destructors (the big locks, the queues) under the feet of live threads.
// Registered with ::testing::AddGlobalTestEnvironment; its tear-down runs
// after every test of the process has reported.
class end_without_destructors : public ::testing::Environment {
public:
    void TearDown() override
    {
        fflush(stdout);
        fflush(stderr);
        _exit(::testing::UnitTest::GetInstance()->Passed() ? 0 : 1);
    }
};

class in_fresh_directory : public ::testing::Test {
protected:
    std::string dir;
    std::string old_cwd;

    void SetUp() override
    {
        char pattern[] = "/tmp/kovo_test_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        old_cwd = std::filesystem::current_path();
        std::filesystem::current_path(dir);
        kovo::set_log_up(true);
        kovo::set_log_level(9);
        take_log_texts();
    }
    void TearDown() override
    {
        std::filesystem::current_path(old_cwd);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

}  // namespace kovo_test
