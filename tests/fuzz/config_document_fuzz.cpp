// Fuzz target for the configuration document reader: any body is applied
// (as a successful HTTP answer) in a scratch working directory without
// writing or removing anything outside it, and now and then the exported
// document, applied again, exports the same text (the writer and the
// reader agree on every value the fuzzer left in the tables and
// settings). The scratch directory lies beside two sentinels (a file and
// a directory with a file) that are checked after every input.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "config_document.h"
#include "host_fake.h"
#include "network_discovery.h"
#include "schema.h"
#include "scratch_directory.h"
#include "settings.h"

using namespace kovo;
using namespace kovo_fuzz;

namespace {

void enter_scratch_directory()
{
    create_scratch_directory("document");
    load_settings();
    define_tables();
    read_cdr_tables();
}

void answer(const str& body) { web_callback(str::null, str::null, str::null, 200, body, str::null); }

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
    answer(str(data, static_cast<int>(size)));
    check_sentinels();

    if (++runs % 32 == 0) {
        str first = export_configuration_xml();
        answer(first);
        check(export_configuration_xml().equals(first));
        // A fresh start for the next inputs: no rows, default settings.
        for (const auto& e : std::filesystem::directory_iterator(".")) std::filesystem::remove_all(e.path());
        load_settings();
        define_tables();
        read_cdr_tables();
    }
    leave_work();
    return 0;
}
