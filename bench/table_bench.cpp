// Cost of the table operations that the control half runs under pbx_mutex
// for every call event: reading a cell, writing one (without saving), and
// finding a row by an indexed column, each on a table of 100,000 rows with
// 18 columns; and loading 100,000 XML row files from a directory, as at
// start-up. Goals: get and find under 1 us, the load under 5 s.
//   build/bench/table_bench --benchmark_min_time=0.5
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "table.h"

using namespace kovo;

namespace {

constexpr int row_count = 100000;

const char* const column_names[] = {"alias", "domain", "type",   "id",    "disabled", "dialog_state",
                                    "dialog_version", "dialog_subscribe", "dial_plan", "param1", "param2",
                                    "param3", "epid", "ani", "email_cdr", "credit", "rf", "cdr_time"};

void define_columns(table& t)
{
    for (const char* name : column_names) {
        str column(name);
        t.add_column(column, column.equals("domain") || column.equals("id") || column.equals("epid"));
    }
}

str id_text(int i) { return str::format("user%d", i); }

// A table filled like the accounts table of a large system: every row has
// a distinct id, one of 50 domains and a few more cells.
table& big_table()
{
    static table* t = [] {
        table* made = new table(false);
        define_columns(*made);
        for (int i = 1; i <= row_count; i++) {
            made->set(i, str("id"), id_text(i), false, false);
            made->set(i, str("domain"), str(i % 50, 0), false, false);
            made->set(i, str("type"), str("extensions"), false, false);
            made->set(i, str("epid"), str::format("%x", i * 2654435761u), false, false);
            made->set(i, str("credit"), str("12.50"), false, false);
        }
        return made;
    }();
    return *t;
}

// Row ids visited in a random order, so the map walks miss the cache as
// they would on a busy server.
std::vector<int> random_rows()
{
    std::vector<int> rows(4096);
    std::mt19937 rng(1);
    for (int& row : rows) row = 1 + static_cast<int>(rng() % row_count);
    return rows;
}

void get_cell(benchmark::State& state)
{
    table& t = big_table();
    std::vector<int> rows = random_rows();
    str column("credit");
    size_t i = 0;
    for (auto _ : state) {
        str cell = t.get(rows[i++ & 4095], column);
        benchmark::DoNotOptimize(cell.buffer);
    }
}

void set_cell(benchmark::State& state)
{
    table& t = big_table();
    std::vector<int> rows = random_rows();
    str column(state.range(0) ? "domain" : "dialog_state");
    str values[2] = {str("7"), str("8")};
    size_t i = 0;
    for (auto _ : state) {
        t.set(rows[i & 4095], column, values[(i >> 12) & 1], false, false);
        i++;
    }
    state.SetLabel(state.range(0) ? "indexed column" : "unindexed column");
}

void find_indexed(benchmark::State& state)
{
    table& t = big_table();
    std::vector<int> rows = random_rows();
    std::vector<str> keys;
    for (int row : rows) keys.push_back(id_text(row));
    str column("id");
    size_t i = 0;
    for (auto _ : state) {
        int found = t.find(column, keys[i++ & 4095]);
        benchmark::DoNotOptimize(found);
    }
}

// The files are written once, without the code under test, into a
// directory below the working directory that is removed at exit.
const std::string& row_directory()
{
    static std::string dir = [] {
        std::string made = "table_bench_rows." + std::to_string(getpid());
        std::filesystem::create_directories(made);
        for (int i = 1; i <= row_count; i++) {
            std::string content =
                "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<row><credit>12.50</credit><domain>" +
                std::to_string(i % 50) + "</domain><epid>" + std::to_string(i * 7919) + "</epid><id>user" +
                std::to_string(i) + "</id><type>extensions</type></row>";
            std::string path = made + "/" + std::to_string(i) + ".xml";
            int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0 || write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size())) abort();
            close(fd);
        }
        int fd = open((made + "/index.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || write(fd, "100001", 6) != 6) abort();
        close(fd);
        std::atexit([] { std::filesystem::remove_all(row_directory()); });
        return made;
    }();
    return dir;
}

void load_row_files(benchmark::State& state)
{
    str dir(row_directory().c_str());
    table t(true);
    define_columns(t);
    for (auto _ : state) {
        read_table(t, dir, 0, 0);
        if (t.size() != row_count) state.SkipWithError("rows missing");
    }
}

}  // namespace

BENCHMARK(get_cell);
BENCHMARK(set_cell)->Arg(0)->Arg(1);
BENCHMARK(find_indexed);
BENCHMARK(load_row_files)->Unit(benchmark::kMillisecond)->Iterations(3);
