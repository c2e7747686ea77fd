// End-to-end tests of the server program: the command-line exits with their
// exact output, the foreground start with its echoed log and its stop by a
// signal, and the daemon start with its PID file and log file. Every run
// uses a fresh data directory with every service on a free high loopback
// port; every wait is bounded (pipes, inotify, pidfds), never a sleep.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/stat.h>

#include "server_process.h"

using namespace kovo_e2e;

namespace {

std::string usage_text()
{
    std::string text;
    for (const char* line :
         {"usage: vantrel", "--no-daemon: Do not detach from tty", "--dir <dir>: Set root directory",
          "--http-port <n>: set http port", "--https-port <n>: set https port", "--http-dir <dir>: Set http dir",
          "--version: report version", "--log: Set log level", "--no-check-ports: Don't check ports during startup",
          "--flash: Assume slow file system", "--ipv4 <true|false>: Use IPv4", "--ipv6 <true|false>: Use IPv6",
          "--config <f>: read configuration from file f", "--pidfile <f>: Write PID to file f",
          "--default <f>: read default config from file f"})
        text += std::string(line) + "\r\n";
    return text;
}

class server_run : public ::testing::Test {
protected:
    server_ports ports;
    std::string dir;

    void SetUp() override
    {
        dir = make_data_directory(ports);
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override
    {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

}  // namespace

TEST(server_command_line, exits_with_the_specified_status_and_text)
{
    struct {
        std::vector<std::string> args;
        int status;
        std::string stderr_text;   // the whole text; for status 0 its beginning
    } cases[] = {
        {{"--bogus"}, 1, "Error parsing --bogus\n" + usage_text()},
        {{"--no-daemon", "--http-port"}, 1, "Error parsing --http-port\n" + usage_text()},
        {{"--version"}, 0, "Version: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0]);
        server_process server;
        ASSERT_TRUE(server.start(c.args));
        auto deadline = clock_type::now() + start_deadline;
        std::string text = server.read_to_end(deadline);
        int status = server.wait_status(deadline);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.status);
        if (c.status == 1) {
            EXPECT_EQ(text, c.stderr_text);
        } else {
            EXPECT_EQ(text.rfind(c.stderr_text, 0), 0u);
            EXPECT_EQ(text.back(), '\n');
        }
    }
    EXPECT_EQ(usage_text().size(), 511u);
}

TEST_F(server_run, foreground_start_echoes_the_log_and_stops_on_a_signal)
{
    server_process server;
    ASSERT_TRUE(server.start({"--no-daemon", "--dir", dir, "--log", "9"}));
    std::string text = server.read_until({"Starting up version ", "Scheduler precision is ",
                                          "Working Directory is " + dir, "Starting threads",
                                          "Set process affinity to "},
                                         clock_type::now() + start_deadline);
    EXPECT_EQ(text.rfind("Starting up\n", 0), 0u) << text;
    // In the order of start-up, each an echoed log line "[level] time: text".
    const std::vector<std::string> in_order = {": Starting up version ", ": Scheduler precision is ",
                                               ": Working Directory is " + dir, ": Starting threads"};
    size_t at = 0;
    for (const std::string& line : in_order) {
        size_t found = text.find(line, at);
        EXPECT_NE(found, std::string::npos) << line << "\n" << text;
        if (found != std::string::npos) at = found;
    }
    // A sanitizer build reports what it finds on standard error.
    EXPECT_EQ(text.find("Sanitizer"), std::string::npos) << text;
    EXPECT_EQ(text.find("runtime error"), std::string::npos) << text;

    ASSERT_GT(server.pid, 0);
    kill(server.pid, SIGINT);
    int status = server.wait_status(clock_type::now() + start_deadline);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGINT);
}

TEST_F(server_run, daemon_start_writes_the_child_pid)
{
    // The detached child is re-parented to this process, so it can be
    // waited for like a child.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    umask(022);
    int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    inotify_add_watch(watch, dir.c_str(), IN_CLOSE_WRITE | IN_MODIFY | IN_CREATE);

    std::string pid_file = dir + "/pbx.pid";
    server_process parent;
    ASSERT_TRUE(parent.start({"--dir", dir, "--pidfile", pid_file, "--log", "9"}));
    auto deadline = clock_type::now() + start_deadline;
    int status = parent.wait_status(deadline);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The detached process writes nothing to the terminal it left.
    EXPECT_EQ(parent.read_to_end(deadline), "");

    std::string pid_text = file_content(pid_file);
    ASSERT_FALSE(pid_text.empty());
    EXPECT_EQ(pid_text.find_first_not_of("0123456789"), std::string::npos) << pid_text;
    struct stat info;
    ASSERT_EQ(stat(pid_file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);

    server_process child;
    child.pid = static_cast<pid_t>(std::stol(pid_text));
    EXPECT_NE(child.pid, parent.pid);
    EXPECT_EQ(kill(child.pid, 0), 0);
    // Its standard descriptors are taken by /dev/null, not left closed.
    for (int fd = 0; fd <= 2; fd++)
        EXPECT_EQ(std::filesystem::read_symlink("/proc/" + pid_text + "/fd/" + std::to_string(fd)), "/dev/null");

    // The log file in the data directory gets the start-up lines.
    auto log_has_started = [&] {
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            std::string name = entry.path().filename();
            if (name.rfind("log-", 0) == 0 && file_content(entry.path()).find(": Starting threads") != std::string::npos)
                return true;
        }
        return false;
    };
    while (!log_has_started()) {
        pollfd p{watch, POLLIN, 0};
        if (poll(&p, 1, milliseconds_left(deadline)) <= 0) break;
        char events[4096];
        while (read(watch, events, sizeof events) > 0) {
        }
    }
    EXPECT_TRUE(log_has_started());
    close(watch);

    kill(child.pid, SIGTERM);
    status = child.wait_status(clock_type::now() + start_deadline);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
}
