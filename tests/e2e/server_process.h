// server_process.h: what the end-to-end tests share to run the built server
// program (PBX_SERVER_BINARY): a fresh data directory whose settings put
// every service on a free high port of 127.0.0.1, the process with its
// standard error on a pipe, and bounded waits (poll on the pipe, a pidfd
// for the exit), never a fixed sleep. Test code only; one thread.
#pragma once

#include <fcntl.h>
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

#include "support/test_support.h"

namespace kovo_e2e {

using clock_type = std::chrono::steady_clock;

// How long a start or a stop of the server may take before a test gives up.
constexpr auto start_deadline = std::chrono::seconds(30);

inline int milliseconds_left(clock_type::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock_type::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

using kovo_test::free_loopback_port;

// The file's bytes, or nothing when it cannot be opened.
inline std::string file_content(const std::string& path) { return kovo_test::read_bytes(path); }

// The ports of one server run, all on 127.0.0.1.
struct server_ports {
    int http = free_loopback_port(SOCK_STREAM);
    int https = free_loopback_port(SOCK_STREAM);
    int ldap = free_loopback_port(SOCK_STREAM);
    int snmp = free_loopback_port(SOCK_DGRAM);
    int tftp = free_loopback_port(SOCK_DGRAM);
    int sip_udp = free_loopback_port(SOCK_DGRAM);
    int sip_tcp = free_loopback_port(SOCK_STREAM);
    int sip_tls = free_loopback_port(SOCK_STREAM);
};

// A fresh directory under /tmp with a settings file "pbx.xml" that puts
// every listening service on its port of ports (so no test binds a
// privileged or default port), followed by extra_settings (more
// "<key>value</key>" elements). Returns the directory.
inline std::string make_data_directory(const server_ports& ports, const std::string& extra_settings = "")
{
    char pattern[] = "/tmp/kovo_e2e_XXXXXX";
    if (!mkdtemp(pattern)) return "";
    std::string settings = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<pbx-config>";
    auto add = [&](const char* key, int port) {
        settings += std::string("<") + key + ">127.0.0.1:" + std::to_string(port) + "</" + key + ">";
    };
    add("ip_http_port", ports.http);
    add("ip_https_port", ports.https);
    add("ip_ldap_port", ports.ldap);
    add("ip_snmp_port", ports.snmp);
    add("ip_tftp_port", ports.tftp);
    add("ip_sip_udp_port", ports.sip_udp);
    add("ip_sip_tcp_port", ports.sip_tcp);
    add("ip_sip_tls_port", ports.sip_tls);
    settings += extra_settings + "</pbx-config>\n";
    std::ofstream(std::string(pattern) + "/pbx.xml") << settings;
    return pattern;
}

// The server program started with args; its standard error readable on
// err, its standard input and output on /dev/null. Killed when dropped.
struct server_process {
    pid_t pid = -1;
    int err = -1;

    // False when the program could not be started.
    bool start(const std::vector<std::string>& args)
    {
        int pipe_fds[2];
        if (pipe2(pipe_fds, O_CLOEXEC) != 0) return false;
        pid = fork();
        if (pid < 0) return false;
        if (pid == 0) {
            dup2(pipe_fds[1], 2);
            int null_fd = open("/dev/null", O_RDWR);
            dup2(null_fd, 0);
            dup2(null_fd, 1);
            // As from a terminal: the signals that stop it have their default action.
            signal(SIGINT, SIG_DFL);
            signal(SIGTERM, SIG_DFL);
            std::string program = PBX_SERVER_BINARY;
            std::vector<char*> argv;
            argv.push_back(program.data());
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
        close(pipe_fds[1]);
        err = pipe_fds[0];
        return true;
    }

    // Reads standard error until every wanted text is in what was read, the
    // stream ends or the deadline passes; returns what was read.
    std::string read_until(const std::vector<std::string>& wanted, clock_type::time_point deadline)
    {
        std::string text;
        auto all_seen = [&] {
            for (const std::string& w : wanted)
                if (text.find(w) == std::string::npos) return false;
            return true;
        };
        while (!all_seen()) {
            pollfd p{err, POLLIN, 0};
            if (poll(&p, 1, milliseconds_left(deadline)) <= 0) break;
            char buffer[4096];
            ssize_t n = read(err, buffer, sizeof buffer);
            if (n <= 0) break;
            text.append(buffer, static_cast<size_t>(n));
        }
        return text;
    }

    // Everything up to the end of standard error (the process has ended or
    // closed it), or what came before the deadline.
    std::string read_to_end(clock_type::time_point deadline) { return read_until({std::string(1, '\0')}, deadline); }

    // The wait status of the process, waited for until the deadline; then
    // it is killed and -1 returned. The process must be a child (or a
    // descendant re-parented to this subreaper).
    int wait_status(clock_type::time_point deadline)
    {
        int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
        if (pidfd >= 0) {
            pollfd p{pidfd, POLLIN, 0};
            int ready = poll(&p, 1, milliseconds_left(deadline));
            close(pidfd);
            if (ready <= 0) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
                pid = -1;
                return -1;
            }
        }
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
        return status;
    }

    server_process() = default;
    server_process(const server_process&) = delete;
    server_process& operator=(const server_process&) = delete;
    ~server_process()
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (err >= 0) close(err);
    }
};

}  // namespace kovo_e2e
