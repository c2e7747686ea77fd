// Callbacks: each calling kind reaches its target with the right arguments,
// empty and malformed callbacks do nothing, copies share their texts and the
// live-object count follows construction and destruction only.
#include <gtest/gtest.h>

#include <string>

#include "callback.h"

using namespace kovo;

namespace {

// Every target appends to this one string, so each case clears it before invoking and compares it
// afterwards; a target that ran twice, or not at all, shows up as a wrong text.
std::string calls;   // what the targets saw, in order

// Builds the text from the byte pointer and the length, so it is not cut short at a zero byte.
std::string text_of(const str& s) { return std::string(s.bytes(), static_cast<size_t>(s.length())); }

// Each target records its arguments as f(...) with commas between them; for example, target_si
// called with "BYE" and 7 appends f(BYE,7).
void target_none() { calls += "f()"; }
void target_s(const str& a) { calls += "f(" + text_of(a) + ")"; }
void target_i(int v) { calls += "f(" + std::to_string(v) + ")"; }
void target_ss(const str& a, const str& b) { calls += "f(" + text_of(a) + "," + text_of(b) + ")"; }
void target_si(const str& a, int v) { calls += "f(" + text_of(a) + "," + std::to_string(v) + ")"; }
void target_sss(const str& a, const str& b, const str& c)
{
    calls += "f(" + text_of(a) + "," + text_of(b) + "," + text_of(c) + ")";
}

}  // namespace

TEST(callback, each_kind_calls_its_target_with_its_arguments)
{
    str port("17");
    str reason("BYE");
    str extra("cause=16");
    struct {
        const char* name;
        callback cb;
        // The number the callback stores for its constructor form; the rows below expect 1 for no
        // argument, rising to 6 for three texts.
        int kind;
        const char* expected;
    } cases[] = {
        {"none", callback(target_none), 1, "f()"},
        {"text", callback(target_s, port), 2, "f(17)"},
        {"int", callback(target_i, 7), 3, "f(7)"},
        {"negative int", callback(target_i, -42), 3, "f(-42)"},
        {"two texts", callback(target_ss, port, reason), 4, "f(17,BYE)"},
        {"text and int", callback(target_si, reason, 7), 5, "f(BYE,7)"},
        {"three texts", callback(target_sss, port, reason, extra), 6, "f(17,BYE,cause=16)"},
        {"empty texts", callback(target_sss, str(), str(), str()), 6, "f(,,)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.cb.kind, c.kind);
        calls.clear();
        c.cb.invoke();
        EXPECT_EQ(calls, c.expected);
        // Invoking leaves the callback as it was: a second call is the same.
        calls.clear();
        c.cb.invoke();
        EXPECT_EQ(calls, c.expected);
        // A copy calls the same target with the same arguments.
        callback copy(c.cb);
        calls.clear();
        copy.invoke();
        EXPECT_EQ(calls, c.expected);
    }
}

TEST(callback, empty_or_malformed_callbacks_do_nothing)
{
    callback no_target;
    EXPECT_EQ(no_target.kind, callback_kind_none);
    EXPECT_EQ(no_target.fn, nullptr);

    // A null function given together with an argument: the empty calls string afterwards shows
    // that invoke did not call through it.
    callback null_int(static_cast<callback_fn_i>(nullptr), 3);
    callback bad_kind_0(target_i, 5);
    // kind is a plain writable field, so it can be made to disagree with the stored target; these
    // rows expect invoke to do nothing for a kind outside 1 to 6.
    bad_kind_0.kind = 0;
    callback bad_kind_7(target_s, str("x"));
    bad_kind_7.kind = 7;
    callback bad_kind_negative(target_none);
    bad_kind_negative.kind = -1;

    struct {
        const char* name;
        const callback* cb;
    } cases[] = {
        {"default", &no_target},
        {"null target with arguments", &null_int},
        {"kind 0", &bad_kind_0},
        {"kind 7", &bad_kind_7},
        {"kind -1", &bad_kind_negative},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        c.cb->invoke();
        EXPECT_EQ(calls, "");
    }
}

TEST(callback, copies_share_texts_and_assignment_copies_every_field)
{
    str a("alpha-text-long-enough-for-its-own-block");
    callback source(target_sss, a, str("b"), str("c"));
    EXPECT_EQ(source.a1.buffer, a.buffer);   // stored by sharing, not by copying bytes

    callback copy(source);
    EXPECT_EQ(copy.a1.buffer, a.buffer);
    EXPECT_EQ(copy.fn, source.fn);

    callback target(target_i, 99);
    // The target starts as an int callback holding 99; after assignment, its kind, function and
    // all three texts must come from source, and the invoke below shows no part of the old state
    // is left.
    target = source;
    EXPECT_EQ(target.kind, callback_kind_sss);
    EXPECT_EQ(target.fn, source.fn);
    EXPECT_EQ(target.a1.buffer, a.buffer);
    EXPECT_EQ(text_of(target.a3), "c");
    calls.clear();
    target.invoke();
    EXPECT_EQ(calls, "f(alpha-text-long-enough-for-its-own-block,b,c)");

    target = target;   // self-assignment keeps everything
    EXPECT_EQ(target.kind, callback_kind_sss);
    EXPECT_EQ(text_of(target.a2), "b");
}

TEST(callback, object_count_follows_construction_and_destruction_only)
{
    // callback_objects is a shared atomic count, so the test works relative to its value on entry
    // instead of assuming zero.
    int before = callback_objects.load();
    {
        callback a(target_i, 1);
        callback b(target_s, str("x"));
        EXPECT_EQ(callback_objects.load(), before + 2);
        {
            callback copy(a);
            EXPECT_EQ(callback_objects.load(), before + 3);
        }
        EXPECT_EQ(callback_objects.load(), before + 2);
        // Assigning between live callbacks changes what they hold but not how many exist, so the
        // count stays at before + 2.
        a = b;
        b = a;
        EXPECT_EQ(callback_objects.load(), before + 2);
    }
    // Leaving the scope destroys a and b, which brings the count back to its value on entry.
    EXPECT_EQ(callback_objects.load(), before);
}
