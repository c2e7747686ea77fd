// random.cpp: random numbers, bytes and texts from getrandom (see random.h).
// getrandom on /dev/urandom's pool blocks only until the pool is seeded at
// boot and is not interrupted for requests of up to 256 bytes; larger ones
// are read in a loop. Should the kernel refuse altogether, the process stops
// rather than hand out predictable keys.
#include "random.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kovo {

namespace {

const char random_alphabet[] = "0123456789abcdefghijklmnopqrstuvwxyz";
constexpr int random_alphabet_size = 36;
// 252 = 7 x 36: bytes from 252 up are drawn again, so that every character
// is equally likely.
constexpr int random_byte_limit = 252;

void fill_random(void* out, size_t n)
{
    auto* p = static_cast<unsigned char*>(out);
    while (n > 0) {
        ssize_t got = getrandom(p, n, 0);
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            fprintf(stderr, "getrandom failed: %s; stopping rather than using predictable values\n",
                    strerror(errno));
            abort();
        }
        p += got;
        n -= static_cast<size_t>(got);
    }
}

}  // namespace

int random_number()
{
    unsigned value;
    fill_random(&value, sizeof value);
    return static_cast<int>(value & 0x7FFFFFFFu);
}

str random_bytes(int n)
{
    if (n <= 0) return str();
    str result(nullptr, n);
    fill_random(result.buffer->data() + result.start, static_cast<size_t>(n));
    return result;
}

str random_string(int n)
{
    if (n <= 0) return str();
    str result(nullptr, n);
    char* w = result.buffer->data() + result.start;
    unsigned char pool[64];
    int used = sizeof pool;
    for (int i = 0; i < n;) {
        if (used == static_cast<int>(sizeof pool)) {
            fill_random(pool, sizeof pool);
            used = 0;
        }
        unsigned char b = pool[used++];
        if (b >= random_byte_limit) continue;
        w[i++] = random_alphabet[b % random_alphabet_size];
    }
    return result;
}

}  // namespace kovo
