// working_directory.h: what the table store tests share: a fixture that
// runs each test in a fresh temporary working directory (every TEST is its
// own process under CTest, so changing directory is safe), files read and
// written without the code under test, and the log lines queued meanwhile.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <list>
#include <sstream>
#include <string>
#include <vector>

#include "log.h"
#include "str.h"

namespace kovo_test {

inline std::string to_std(const kovo::str& s) { return std::string(s.bytes(), static_cast<size_t>(s.length())); }

inline kovo::str from_std(const std::string& s) { return kovo::str(s.data(), static_cast<int>(s.size())); }

// The file's bytes, or "<missing>".
inline std::string disk_content(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return "<missing>";
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void put_file(const std::string& path, const std::string& content)
{
    std::filesystem::path p(path);
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

inline bool exists(const std::string& path) { return std::filesystem::exists(path); }

// The texts of every log entry queued since the last call.
inline std::vector<std::string> take_log_texts()
{
    std::list<kovo::log_entry> entries;
    kovo::take_log_pending(entries);
    std::vector<std::string> texts;
    for (const kovo::log_entry& e : entries) texts.push_back(to_std(e.text));
    return texts;
}

class in_fresh_directory : public ::testing::Test {
protected:
    std::string dir;
    std::string old_cwd;

    void SetUp() override
    {
        char pattern[] = "/tmp/kovo_table_test_XXXXXX";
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
