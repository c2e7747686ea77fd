// callback.cpp: construction, copying, counting and invocation of callbacks.
// Any thread; no lock (the counter is a relaxed atomic).
#include "callback.h"

namespace kovo {

// Relaxed ordering: the value is only a count and orders no other memory.
std::atomic<int> callback_objects{0};

namespace {

void count_callback() { callback_objects.fetch_add(1, std::memory_order_relaxed); }

// Function pointers of one type may be converted to another and back without
// loss; invoke converts each back to the type it was stored from.
template <typename F>
callback_fn erase_type(F target)
{
    return reinterpret_cast<callback_fn>(target);
}

}  // namespace

// A null fn makes invoke return at once, whatever the kind.
callback::callback() : kind(callback_kind_none), fn(nullptr), value(0) { count_callback(); }

// The target is called with no arguments; the texts stay empty and value stays 0.
callback::callback(callback_fn target) : kind(callback_kind_none), fn(target), value(0) { count_callback(); }

callback::callback(callback_fn_s target, const str& text1)
    : kind(callback_kind_s), fn(erase_type(target)), a1(text1), value(0)
{
    count_callback();
}

callback::callback(callback_fn_i target, int number) : kind(callback_kind_i), fn(erase_type(target)), value(number)
{
    count_callback();
}

callback::callback(callback_fn_ss target, const str& text1, const str& text2)
    : kind(callback_kind_ss), fn(erase_type(target)), a1(text1), a2(text2), value(0)
{
    count_callback();
}

callback::callback(callback_fn_si target, const str& text1, int number)
    : kind(callback_kind_si), fn(erase_type(target)), a1(text1), value(number)
{
    count_callback();
}

callback::callback(callback_fn_sss target, const str& text1, const str& text2, const str& text3)
    : kind(callback_kind_sss), fn(erase_type(target)), a1(text1), a2(text2), a3(text3), value(0)
{
    count_callback();
}

callback::callback(const callback& other)
    : kind(other.kind), fn(other.fn), a1(other.a1), a2(other.a2), a3(other.a3), value(other.value)
{
    // The copy counts as a new object, like every constructor, so each destructor's decrement is
    // balanced by exactly one increment.
    count_callback();
}

callback& callback::operator=(const callback& other)
{
    // Self-assignment returns unchanged; assignment creates no object, so the count is not
    // touched.
    if (this == &other) return *this;
    kind = other.kind;
    fn = other.fn;
    a1 = other.a1;
    a2 = other.a2;
    a3 = other.a3;
    value = other.value;
    return *this;
}

callback::~callback() { callback_objects.fetch_sub(1, std::memory_order_relaxed); }

void callback::invoke() const
{
    // Without a target nothing is called.
    if (!fn) return;
    switch (kind) {
    case callback_kind_none: fn(); break;
    // Each case casts fn back to the exact signature its constructor stored for that kind, so the
    // target is called through its own type.
    case callback_kind_s: reinterpret_cast<callback_fn_s>(fn)(a1); break;
    case callback_kind_i: reinterpret_cast<callback_fn_i>(fn)(value); break;
    case callback_kind_ss: reinterpret_cast<callback_fn_ss>(fn)(a1, a2); break;
    case callback_kind_si: reinterpret_cast<callback_fn_si>(fn)(a1, value); break;
    case callback_kind_sss: reinterpret_cast<callback_fn_sss>(fn)(a1, a2, a3); break;
    // A kind outside 1 to 6 calls nothing.
    default: break;
    }
}

}  // namespace kovo
