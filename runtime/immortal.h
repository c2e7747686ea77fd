// immortal.h: storage for a global object that is built but never
// destroyed. Worker threads may still log, arm timers, read settings or
// take the big locks while the process runs its exit handlers; objects kept
// in this storage are then still whole. Built before main when the
// constructor is constexpr (declare the storage constinit), otherwise by
// the file's static initialiser.
#pragma once

namespace kovo {

template <typename T>
union immortal {
    T value;
    constexpr immortal() : value() {}
    template <typename... A>
    constexpr explicit immortal(A&&... args) : value(static_cast<A&&>(args)...) {}
    ~immortal() {}
};

}  // namespace kovo
