// callback.h: deferred work as a value: a plain function pointer together
// with the arguments it will be called with (nothing, one text, one integer,
// two texts, a text and an integer, or three texts). Built by any code that
// schedules work, copied into a timeout (timer.h) or a resolver's waiting
// list, and invoked on the thread that runs it, with whatever locks that
// thread holds (a queue thread holds its half's big lock). One callback
// object is used by one thread at a time; only the live-object counter
// callback_objects is shared, as a relaxed atomic, so counting takes no lock.
#pragma once

#include <atomic>

#include "str.h"

namespace kovo {

// The six target signatures, one per calling kind.
using callback_fn = void (*)();
using callback_fn_s = void (*)(const str&);
using callback_fn_i = void (*)(int);
using callback_fn_ss = void (*)(const str&, const str&);
using callback_fn_si = void (*)(const str&, int);
using callback_fn_sss = void (*)(const str&, const str&, const str&);

// Calling kinds, the values of callback::kind.
constexpr int callback_kind_none = 1;     // fn()
constexpr int callback_kind_s = 2;        // fn(a1)
constexpr int callback_kind_i = 3;        // fn(value)
constexpr int callback_kind_ss = 4;       // fn(a1, a2)
constexpr int callback_kind_si = 5;       // fn(a1, value)
constexpr int callback_kind_sss = 6;      // fn(a1, a2, a3)

class callback {
public:
    int kind;          // callback_kind_*: how fn is called; any other value calls nothing
    callback_fn fn;    // the target, stored as one pointer type and cast back by kind; null = none
    str a1;            // first text (kinds 2, 4, 5, 6); empty otherwise
    str a2;            // second text (kinds 4, 6)
    str a3;            // third text (kind 6)
    int value;         // integer argument (kinds 3, 5); 0 otherwise

    // Kind 1 without a function: invoking it does nothing. What a timeout
    // holds before it is first armed.
    callback();
    explicit callback(callback_fn target);
    callback(callback_fn_s target, const str& text1);
    callback(callback_fn_i target, int number);
    callback(callback_fn_ss target, const str& text1, const str& text2);
    callback(callback_fn_si target, const str& text1, int number);
    callback(callback_fn_sss target, const str& text1, const str& text2, const str& text3);
    // Copies share the texts' buffers; nothing is allocated.
    callback(const callback& other);
    // Copies all fields; the object count does not change.
    callback& operator=(const callback& other);
    ~callback();

    // Calls the target as the kind prescribes, on the calling thread. The
    // texts are passed as references to this object's own fields, so they
    // stay valid for the whole call as long as this object does (a queue
    // thread invokes a private copy). Invoking does not change the callback.
    void invoke() const;
};

// Number of callback objects alive in the process: raised by every
// constructor, lowered by the destructor. Reported in the statistics dump as
// "callback_objects: %d".
extern std::atomic<int> callback_objects;

}  // namespace kovo
