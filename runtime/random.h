// random.h: random numbers, bytes and texts for tags, Call-IDs, branches,
// session ids, MIME boundaries, generated passwords and PINs, DNS ids, TLS
// random values and SRTP keys. Every value comes from the kernel's CSPRNG
// (getrandom), so none can be predicted from earlier ones. Any thread, no
// lock.
#pragma once

#include "str.h"

namespace kovo {

// A value from 0 to 2147483647.
int random_number();

// n random bytes; str::null for n <= 0.
str random_bytes(int n);

// n characters from the 36 of "0123456789abcdefghijklmnopqrstuvwxyz", each
// equally likely; str::null for n <= 0.
str random_string(int n);

}  // namespace kovo
