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

#include "backup_archive.h"
#include "host_fake.h"
#include "network_discovery.h"
#include "schema.h"
#include "scratch_directory.h"
#include "settings.h"

using namespace kovo;
using namespace kovo_fuzz;

namespace {

void load_tables()
{
    define_tables();
    read_cdr_tables();
}

void reload_after_restore() { load_tables(); }

void enter_scratch_directory()
{
    create_scratch_directory("tar");
    system_restart_hook = reload_after_restore;
    define_cdr_columns();
    define_rate_columns();
    load_tables();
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
