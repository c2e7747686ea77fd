// Fuzz target for the tar reader and the restore: any input is read without
// reading past its end; what unpack_tar accepts is written again by the
// tar writer and reads back the same; and the input restored as a backup
// archive, in a scratch working directory, never writes or removes
// anything outside it. The scratch directory lies beside two sentinels
// (a file and a directory with a file) that are checked after every input.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "host_fake.h"
#include "backup_archive.h"
#include "network_discovery.h"
#include "schema.h"
#include "settings.h"

using namespace kovo;

namespace {

void check(bool ok)
{
    if (!ok) __builtin_trap();
}

std::string scratch_root;
int home_directory = -1;   // the fuzzer's own working directory, restored after every input

// Each input runs in the scratch directory; the fuzzer itself keeps its
// working directory, where its corpus paths are relative to.
void enter_work() { check(chdir((scratch_root + "/work").c_str()) == 0); }
void leave_work() { check(fchdir(home_directory) == 0); }

void remove_scratch() { std::filesystem::remove_all(scratch_root); }

void load_tables()
{
    define_tables();
    read_cdr_tables();
}

void reload_after_restore() { load_tables(); }

std::string read_all(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// <root>/work is the working directory; <root>/keep.xml and
// <root>/outside/keep.xml are what an escape would touch first.
void enter_scratch_directory()
{
    const char* base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
    std::string pattern = std::string(base) + "/kovo_tar_fuzz_XXXXXX";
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
    kovo_test::set_fake_host_root(str(std::string(scratch_root + "/work").c_str()));
    config_file_name = str("pbx.xml");
    system_restart_hook = reload_after_restore;
    define_cdr_columns();
    define_rate_columns();
    load_tables();
}

void check_sentinels()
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

// Every few inputs the working directory starts empty again, so restored
// files do not pile up.
void empty_working_directory()
{
    for (const auto& e : std::filesystem::directory_iterator(".")) std::filesystem::remove_all(e.path());
    load_tables();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = false;
    static int runs = 0;
    if (size > (1u << 20)) return 0;
    if (!ready) {
        enter_scratch_directory();
        ready = true;
    } else {
        enter_work();
    }
    str archive(data, static_cast<int>(size));

    std::vector<tar_member> members;
    str reason;
    if (read_tar_members(archive, true, members, reason)) {
        for (const tar_member& m : members) {
            check(m.content.length() <= archive.length());
            check(m.name.length() >= 1 && m.name.length() <= 99);
        }
    } else {
        check(!reason.is_empty());
    }

    std::map<str, str> files;
    if (unpack_tar(archive, files)) {
        tar_writer writer;
        for (const auto& [name, content] : files) check(writer.add_file(name, content));
        std::map<str, str> again;
        check(unpack_tar(writer.finish(), again));
        check(again.size() == files.size());
        for (const auto& [name, content] : files) check(again[name].equals(content));
    } else {
        check(files.empty());
    }

    load_configuration_tar(archive);
    check_sentinels();
    if (++runs % 64 == 0) empty_working_directory();
    leave_work();
    return 0;
}
