// str.h: the byte string of the whole system. A str is a slice (start, end)
// of a pooled block; copies and slices share the block and are linked in a
// ring of all strs using it, and every write first makes the bytes private.
// The text operations (str_text.cpp), formatting (str_format.cpp) and line,
// word and header-field slicing (str_lines.cpp) are declared here as well.
//
// Threads: one str object is used by one thread at a time; different threads
// may hold members of one ring. Ring links change only under the block's own
// ring lock (a bit of cstring::flags); buffer, start and end of a str are
// written only by the thread that owns that object, so reads take no lock.
// Constants built with PBX_STR_CONSTANT live in static blocks: copying one
// joins no ring, and they are never destroyed.
#pragma once

#include <cstring>
#include <type_traits>

#include "pool.h"

namespace kovo {

// A static block holding a constant's bytes and a trailing NUL.
template <int N>
struct static_cstring {
    cstring head;
    char bytes[N];
};

// One argument of str::format, captured with its kind so that a conversion
// never reads an argument of another type.
struct format_arg {
    enum kind_t : unsigned char { k_int, k_str, k_cstr } kind;
    union {
        long long i;
        const str* s;
        const char* cs;
    };
};

class str {
public:
    cstring* buffer;        // null when the string has no buffer
    mutable str* next;      // ring of strs sharing buffer; guarded by its ring lock
    mutable str* prev;
    int start;              // offset of the first byte in the block's data
    int end;                // offset just past the last byte

    // ---- construction (str.cpp) ----
    constexpr str() : buffer(nullptr), next(this), prev(this), start(0), end(0) {}
    str(const str& other);
    str(str&& other) noexcept;
    str(const char* text);
    str(const void* bytes, int n);
    str(char c, int n);
    str(unsigned char c, int n);
    str(char a, char b);
    str(char a, char b, char c);
    str(char a, char b, char c, char d);
    str(int value, int digits);          // decimal text, str_format.cpp
    str(unsigned value, int digits);     // decimal text, str_format.cpp
    template <int N>
    constexpr str(static_cstring<N>& block, int length)
        : buffer(&block.head), next(this), prev(this), start(0), end(length) {}
    ~str();

    str& operator=(const str& other);
    str& operator=(str&& other) noexcept;

    // ---- the ring and the block (str.cpp) ----
    void cleanup();
    void clear() { cleanup(); }
    // Makes the bytes private and grows the value by extra bytes at its end
    // (left uninitialised for the caller to write).
    void writable(int extra);
    // Moves a long-lived value into a block of its own size when it would fit
    // the next smaller class, so a small value stored for long does not pin
    // a large block. Called by the owner of the value when it stores it.
    void compact();
    int count_references() const;
    int count_references(int* lowest_start, int* highest_end) const;
    int ring_size() const { return count_references(); }
    int capacity() const { return buffer ? buffer->capacity : 0; }
    bool is_shared() const;

    const char* data() const;
    const char* const_data() const { return data(); }
    char* writable_data();
    const char* c_str() const;

    int length() const { return end - start; }
    bool is_empty() const { return end == start; }
    int at(int i) const {
        return (i < 0 || i >= end - start) ? 0 : static_cast<unsigned char>(buffer->data()[start + i]);
    }
    // The bytes, for reading, without setting the raw-pointer flag; valid
    // while this string is not changed. Internal to the runtime's loops.
    const char* bytes() const;

    static const str* arg(const str& s) { return &s; }

    // ---- text operations (str_text.cpp) ----
    bool equals(const str& other) const;
    bool equals(const void* bytes, int n) const;
    bool equals(const char* text) const;
    bool equals_nocase(const void* bytes, int n) const;
    bool equals_nocase(const str& other) const;
    bool equals_nocase(const char* text) const;
    bool operator<(const str& other) const;

    int find(const str& needle) const;
    bool contains(char c) const;

    str mid(int pos) const;
    str mid(int pos, int count) const;
    str left(int n) const;
    str right(int n) const;

    str trim_left(char c) const;
    str trim_right(char c) const;
    str trim(char c) const;
    str trim_left(const str& set) const;
    str trim_right(const str& set) const;
    str trim(const str& set) const;

    str to_upper() const;
    str to_lower() const;

    int to_int() const;
    unsigned to_uint() const;
    bool is_number() const;

    str& operator+=(const str& other);
    str& operator+=(const char* text);
    str& operator+=(char c);
    str& append(char c);
    str& append(const void* bytes, int n);
    str& set_at(int i, char c);
    str& xor_pad(char c, int count);

    // ---- formatting (str_format.cpp) ----
    // printf-like, with this system's own conversions: %d %u %x %c take
    // integers, %s %h %H a str (pointer or reference), %S a NUL-terminated
    // string. An argument of the wrong kind prints nothing.
    static str format(const char* fmt) { return format_list(fmt, nullptr, 0); }
    template <typename... A>
    static str format(const char* fmt, const A&... args) {
        const format_arg list[] = {make_format_arg(args)...};
        return format_list(fmt, list, sizeof...(A));
    }
    static str format_list(const char* fmt, const format_arg* args, int count);
    static str hex(unsigned value, int digits);

    // ---- lines, words and tokens (str_lines.cpp) ----
    int line_offset(int n, bool fold) const;
    int line_end(int n, bool fold) const;
    str line(int n) const;
    str pop_line();
    str word(int n, char sep) const;
    str word_rest(int n, char sep) const;
    str token(int n, const str& set) const;
    str token_rest(int n, const str& set) const;

    // ---- constants ----
    static const str null;
    static const str lws;
    static const str crlf;
    static const str space;
    static const str newline;
    static const str t;
    static const str f;
    static const str x_00;
    static const str x_01;
    static const str x_ff;
    static const str c_file;
    static const str c_dir;

    static size_class block_size[size_class_count];

    // A slice [from, to) of other's value (offsets in the block), sharing
    // the block; the building block of every slicing operation.
    static str slice_of(const str& other, int from, int to);

private:
    void share_from(const str& other, int from, int to);
    void take_from(str& other);
    void release_buffer();
    void leave_ring_nolock();

    static format_arg make_format_arg(const str& s) { return format_arg{format_arg::k_str, {.s = &s}}; }
    static format_arg make_format_arg(const str* s) { return format_arg{format_arg::k_str, {.s = s}}; }
    static format_arg make_format_arg(str* s) { return format_arg{format_arg::k_str, {.s = s}}; }
    static format_arg make_format_arg(const char* s) { return format_arg{format_arg::k_cstr, {.cs = s}}; }
    static format_arg make_format_arg(char* s) { return format_arg{format_arg::k_cstr, {.cs = s}}; }
    static format_arg make_format_arg(std::nullptr_t) { return format_arg{format_arg::k_cstr, {.cs = nullptr}}; }
    template <typename T>
    static format_arg make_format_arg(const T& v)
        requires(std::is_integral_v<T> || std::is_enum_v<T>)
    {
        return format_arg{format_arg::k_int, {.i = static_cast<long long>(v)}};
    }
};

bool operator==(const str& a, const str& b);
bool operator!=(const str& a, const str& b);
bool operator==(const str& a, const char* b);
bool operator!=(const str& a, const char* b);
bool operator>(const str& a, const str& b);
str operator~(const str& a);
str operator&(const str& a, const str& b);
str operator|(const str& a, const str& b);
str operator^(const str& a, const str& b);
str operator+(const str& a, const str& b);

inline int int_arg(const int& v) { return v; }

// Header fields of a block of "name: value" lines (str_lines.cpp).
str header_line_alt(const str& text, const str& name, const str& alt_name, char sep, const str& set);
str header_line(const str& text, const str& name, char sep, const str& set);
str header_value_alt(const str& text, const str& name, const str& alt_name, char sep, const str& set);
str header_value(const str& text, const str& name, char sep, const str& set);
str replace_header_alt(const str& text, const str& name, const str& alt_name, const str& value, char sep,
                       const str& prefix);
str replace_header(const str& text, const str& name, const str& value, char sep, const str& prefix);

// Defines a constant str in a static block (with a trailing NUL, so c_str
// needs no copy). The block is constant-initialised, so the constant is
// usable before main and from detached threads at exit.
#define PBX_STR_CONSTANT_LEN(qualified_name, block_name, literal, length)                                  \
    static constinit ::kovo::static_cstring<sizeof(literal)> block_name = {                                 \
        {nullptr, nullptr, nullptr, static_cast<int>(sizeof(literal)) - 1,                                  \
         ::kovo::block_flag_static | ::kovo::block_flag_raw},                                               \
        literal};                                                                                           \
    constinit const ::kovo::str qualified_name(block_name, length)
#define PBX_STR_CONSTANT(name, literal) \
    PBX_STR_CONSTANT_LEN(name, name##_block, literal, static_cast<int>(sizeof(literal)) - 1)

}  // namespace kovo
