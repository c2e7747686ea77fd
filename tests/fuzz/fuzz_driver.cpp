// A small stand-in for libFuzzer, so every fuzz target also runs in the
// normal build: it feeds each file of a seed directory, then random
// mutations of the seeds (byte flips, insertions, deletions, splices) for a
// given number of seconds. A crash or sanitizer report fails the test.
//   <target> <seed directory> <seconds>
#include <dirent.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

static void run(const std::string& input)
{
    // A private copy, so reads past the end hit the allocator's guards.
    std::vector<uint8_t> bytes(input.begin(), input.end());
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
}

int main(int argc, char** argv)
{
    std::vector<std::string> seeds{""};
    if (argc > 1) {
        if (DIR* d = opendir(argv[1])) {
            while (dirent* e = readdir(d)) {
                if (e->d_name[0] == '.') continue;
                std::ifstream f(std::string(argv[1]) + "/" + e->d_name, std::ios::binary);
                std::stringstream ss;
                ss << f.rdbuf();
                seeds.push_back(ss.str());
            }
            closedir(d);
        }
    }
    double seconds = argc > 2 ? atof(argv[2]) : 2.0;
    for (const auto& s : seeds) run(s);

    std::mt19937 rng(20261212);
    const char specials[] = "<>&;:=\"'\\/%?@[]{}()*+.|^$!#,\r\n\t \x00\xff";
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    long runs = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        std::string in = seeds[rng() % seeds.size()];
        int edits = 1 + static_cast<int>(rng() % 8);
        for (int i = 0; i < edits; i++) {
            size_t pos = in.empty() ? 0 : rng() % (in.size() + 1);
            switch (rng() % 5) {
                case 0: if (!in.empty() && pos < in.size()) in[pos] = static_cast<char>(rng()); break;
                case 1: in.insert(pos, 1, specials[rng() % (sizeof specials - 1)]); break;
                case 2: if (pos < in.size()) in.erase(pos, 1 + rng() % 16); break;
                case 3: { const std::string& o = seeds[rng() % seeds.size()];
                          if (!o.empty()) { size_t a = rng() % o.size(); in.insert(pos, o.substr(a, 1 + rng() % 32)); } break; }
                case 4: if (!in.empty()) in.append(in.substr(0, rng() % in.size())); break;
            }
        }
        run(in);
        runs++;
    }
    printf("%ld runs\n", runs);
    return 0;
}
