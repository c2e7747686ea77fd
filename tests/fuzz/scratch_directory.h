// scratch_directory.h: the scratch working directory of the fuzz targets
// that write files (archives, configuration documents). <root>/work is the
// working directory of every input; <root>/keep.xml and
// <root>/outside/keep.xml are sentinels an escape from it would touch
// first. The fuzzer's own working directory, where its corpus paths are
// relative to, is restored after every input.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "host_fake.h"
#include "settings.h"
#include "str.h"

namespace kovo_fuzz {

// A failed check is a finding: the fuzzer reports the trap.
inline void check(bool ok)
{
    if (!ok) __builtin_trap();
}

inline std::string scratch_root;
inline int home_directory = -1;

inline void enter_work() { check(chdir((scratch_root + "/work").c_str()) == 0); }
inline void leave_work() { check(fchdir(home_directory) == 0); }
inline void remove_scratch() { std::filesystem::remove_all(scratch_root); }

inline std::string read_all(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Makes the scratch tree (removed at exit), enters <root>/work, puts the
// host files under it and names the settings file "pbx.xml".
inline void create_scratch_directory(const char* tag)
{
    const char* base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
    std::string pattern = std::string(base) + "/kovo_" + tag + "_fuzz_XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    check(mkdtemp(name.data()) != nullptr);
    scratch_root = name.data();
    std::filesystem::create_directories(scratch_root + "/work");
    std::filesystem::create_directories(scratch_root + "/outside");
    std::ofstream(scratch_root + "/keep.xml") << "keep";
    std::ofstream(scratch_root + "/outside/keep.xml") << "keep";
    atexit(remove_scratch);
    home_directory = open(".", O_RDONLY | O_DIRECTORY);
    check(home_directory >= 0);
    enter_work();
    kovo_test::set_fake_host_root(kovo::str(std::string(scratch_root + "/work").c_str()));
    kovo::config_file_name = kovo::str("pbx.xml");
}

// Nothing outside <root>/work was created, removed or changed.
inline void check_sentinels()
{
    std::set<std::string> top;
    for (const auto& e : std::filesystem::directory_iterator(scratch_root)) top.insert(e.path().filename().string());
    check(top == std::set<std::string>{"keep.xml", "outside", "work"});
    int outside = 0;
    for (const auto& e : std::filesystem::directory_iterator(scratch_root + "/outside")) outside += e.exists();
    check(outside == 1);
    check(read_all(scratch_root + "/keep.xml") == "keep");
    check(read_all(scratch_root + "/outside/keep.xml") == "keep");
}

}  // namespace kovo_fuzz
