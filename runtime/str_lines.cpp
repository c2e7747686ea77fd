// str_lines.cpp: cutting a str into lines (any of the four break forms, with
// optional folding of continuation lines), picking the n-th word or token,
// and finding or replacing a "name: value" field in a block of header lines.
// Used by every text parser of the system (SIP, HTTP, mail, provisioning,
// file readers). Every result except replace_header's is a slice sharing
// the source's block, so taking a header value out of a received message
// allocates nothing. Any thread; no lock beyond the ring lock of the str
// copies themselves.
#include <cstring>

#include "str.h"

namespace kovo {

namespace {

bool is_break(char c) { return c == '\r' || c == '\n'; }

bool in_set(const char* set, int set_length, char c)
{
    return set_length > 0 && memchr(set, static_cast<unsigned char>(c), static_cast<size_t>(set_length)) != nullptr;
}

// Offset (in p) at which the line after the one starting at from begins, or
// length when no break in [from, length) is followed by another byte.
// A break is CR, LF, CR LF or LF CR; CR CR and LF LF are two breaks. With
// fold, a CR LF followed by a blank or TAB continues the line. The break is
// only known once the byte after it is seen, so a break at the very end of
// the text never starts a line.
int next_line_start(const char* p, int from, int length, bool fold)
{
    enum { inside, after_cr, after_lf, after_cr_lf, after_lf_cr } state = inside;
    for (int i = from; i < length; i++) {
        char c = p[i];
        switch (state) {
        case inside:
            if (c == '\r') state = after_cr;
            else if (c == '\n') state = after_lf;
            break;
        case after_cr:
            if (c != '\n') return i;
            state = after_cr_lf;
            break;
        case after_lf:
            if (c != '\r') return i;
            state = after_lf_cr;
            break;
        case after_cr_lf:
            if (!fold || (c != ' ' && c != '\t')) return i;
            state = inside;
            break;
        case after_lf_cr:
            return i;
        }
    }
    return length;
}

// Offset of the start of line n (from 0), or length when the text has fewer
// lines. Restarting the scan at each line start is the same as one scan that
// counts breaks: every counting transition leaves the state the byte would
// give from "inside".
int line_start(const char* p, int length, int n, bool fold)
{
    int pos = 0;
    for (int i = 0; i < n && pos < length; i++) pos = next_line_start(p, pos, length, fold);
    return pos;
}

// to moved back over CR and LF bytes, but not before from.
int trim_breaks(const char* p, int from, int to)
{
    while (to > from && is_break(p[to - 1])) to--;
    return to;
}

// The start of word n (from 0; n < 0 counts as 0) in p, where is_separator
// tells the gaps between words; -1 when there are fewer words. A word being
// passed ends only at a separator, not at CR or LF.
template <typename Separator>
int word_start(const char* p, int length, int n, Separator is_separator)
{
    int i = 0;
    while (i < length && is_separator(p[i])) i++;
    if (i == length) return -1;
    for (int k = 0; k < n; k++) {
        i++;
        while (i < length && !is_separator(p[i])) i++;
        while (i < length && is_separator(p[i])) i++;
        if (i == length) return -1;
    }
    return i;
}

// Where a header line was found, as offsets in the text's bytes.
struct header_position {
    int line_from;   // first byte of the logical line
    int line_to;     // end of the line without its trailing CR and LF
    int key_to;      // end of the untrimmed key (a separator, CR, LF or line_to)
};

// The key of the line [from, to): word 0 at sep (leading separators skipped,
// ending at a separator, CR or LF). key_from/key_to are its bounds.
void find_key(const char* p, int from, int to, char sep, int& key_from, int& key_to)
{
    int k = from;
    while (k < to && p[k] == sep) k++;
    int e = k;
    while (e < to && p[e] != sep && !is_break(p[e])) e++;
    key_from = k;
    key_to = e;
}

bool key_matches(const str& name, const str& alt_name, const char* key, int key_length)
{
    return name.equals_nocase(key, key_length) || (!alt_name.is_empty() && alt_name.equals_nocase(key, key_length));
}

// Finds the first logical line (with folding) of text whose key, trimmed
// with set, is name or alt_name without regard to case. The whole text is
// searched, body included: callers that care pass only the header block.
bool find_header(const str& text, const str& name, const str& alt_name, char sep, const str& set,
                 header_position& found)
{
    const char* p = text.bytes();
    int length = text.length();
    const char* set_bytes = set.bytes();
    int set_length = set.length();
    int pos = 0;
    while (pos < length) {
        int next = next_line_start(p, pos, length, true);
        int to = trim_breaks(p, pos, next);
        int key_from, key_to;
        find_key(p, pos, to, sep, key_from, key_to);
        int k = key_from, e = key_to;
        while (k < e && in_set(set_bytes, set_length, p[k])) k++;
        while (e > k && in_set(set_bytes, set_length, p[e - 1])) e--;
        if (key_matches(name, alt_name, p + k, e - k)) {
            found = {pos, to, key_to};
            return true;
        }
        pos = next;
    }
    return false;
}

// Copies n bytes to w and returns the position after them.
char* put(char* w, const void* bytes, int n)
{
    if (n > 0) memcpy(w, bytes, static_cast<size_t>(n));
    return w + (n > 0 ? n : 0);
}

}  // namespace

// ---- lines ----

int str::line_offset(int n, bool fold) const
{
    if (n <= 0) return start;
    return start + line_start(bytes(), length(), n, fold);
}

// The end is clamped to the start of line n, not only to the start of the
// text: for an empty line after the first, moving back over the breaks
// would otherwise land inside an earlier line and give an end before the
// line's own offset.
int str::line_end(int n, bool fold) const
{
    const char* p = bytes();
    int length = end - start;
    int from = line_start(p, length, n < 0 ? 0 : n, fold);
    int to = from < length ? next_line_start(p, from, length, fold) : length;
    return start + trim_breaks(p, from, to);
}

str str::line(int n) const
{
    const char* p = bytes();
    int length = end - start;
    int from = line_start(p, length, n < 0 ? 0 : n, false);
    if (from == length) return str();
    int to = trim_breaks(p, from, next_line_start(p, from, length, false));
    return slice_of(*this, start + from, start + to);
}

str str::pop_line()
{
    if (is_empty()) return str();
    const char* p = bytes();
    int length = end - start;
    int next = next_line_start(p, 0, length, false);
    str first = slice_of(*this, start, start + trim_breaks(p, 0, next));
    if (next < length) *this = slice_of(*this, start + next, end);
    else clear();
    return first;
}

// ---- words and tokens ----

str str::word(int n, char sep) const
{
    const char* p = bytes();
    int length = end - start;
    int i = word_start(p, length, n, [sep](char c) { return c == sep; });
    if (i < 0) return str();
    int e = i;
    while (e < length && p[e] != sep && !is_break(p[e])) e++;
    return slice_of(*this, start + i, start + e);
}

str str::word_rest(int n, char sep) const
{
    int i = word_start(bytes(), length(), n, [sep](char c) { return c == sep; });
    if (i < 0) return str();
    return slice_of(*this, start + i, end);
}

str str::token(int n, const str& set) const
{
    const char* p = bytes();
    int length = end - start;
    const char* s = set.bytes();
    int set_length = set.length();
    auto is_separator = [s, set_length](char c) { return in_set(s, set_length, c); };
    int i = word_start(p, length, n, is_separator);
    if (i < 0) return str();
    int e = i;
    while (e < length && !is_separator(p[e])) e++;
    return slice_of(*this, start + i, start + e);
}

str str::token_rest(int n, const str& set) const
{
    const char* s = set.bytes();
    int set_length = set.length();
    int i = word_start(bytes(), length(), n, [s, set_length](char c) { return in_set(s, set_length, c); });
    if (i < 0) return str();
    return slice_of(*this, start + i, end);
}

// ---- header fields ----

str header_line_alt(const str& text, const str& name, const str& alt_name, char sep, const str& set)
{
    header_position found;
    if (!find_header(text, name, alt_name, sep, set, found)) return str();
    return str::slice_of(text, text.start + found.line_from, text.start + found.line_to);
}

str header_line(const str& text, const str& name, char sep, const str& set)
{
    return header_line_alt(text, name, str::null, sep, set);
}

// The value starts after the separator that ends the key. When the key was
// cut by a line break instead (a name folded onto the next line), the first
// separator after it is taken; a line without one has no value.
str header_value_alt(const str& text, const str& name, const str& alt_name, char sep, const str& set)
{
    header_position found;
    if (!find_header(text, name, alt_name, sep, set, found)) return str();
    const char* p = text.bytes();
    int from = found.key_to;
    while (from < found.line_to && p[from] != sep) from++;
    if (from == found.line_to) return str();
    from++;
    int to = found.line_to;
    const char* set_bytes = set.bytes();
    int set_length = set.length();
    while (from < to && in_set(set_bytes, set_length, p[from])) from++;
    while (to > from && in_set(set_bytes, set_length, p[to - 1])) to--;
    return str::slice_of(text, text.start + from, text.start + to);
}

str header_value(const str& text, const str& name, char sep, const str& set)
{
    return header_value_alt(text, name, str::null, sep, set);
}

// Only the header block is searched here: the first empty line ends it, and
// a new line goes in front of that empty line (or at the end of the text).
// A replaced line keeps its name as written. The value goes in as given;
// a CR or LF inside it is not neutralised, so callers that pass text from
// outside must clean it first.
str replace_header_alt(const str& text, const str& name, const str& alt_name, const str& value, char sep,
                       const str& prefix)
{
    const char* p = text.bytes();
    int length = text.length();
    int pos = 0;
    int word_from = 0, word_to = 0;
    int after = -1;  // start of the text kept after the new line; -1 = nothing matched
    while (pos < length) {
        int next = next_line_start(p, pos, length, true);
        int to = trim_breaks(p, pos, next);
        if (to == pos) break;
        find_key(p, pos, to, sep, word_from, word_to);
        if (key_matches(name, alt_name, p + word_from, word_to - word_from)) {
            after = next;
            break;
        }
        pos = next;
    }
    const char* key = after < 0 ? name.bytes() : p + word_from;
    int key_length = after < 0 ? name.length() : word_to - word_from;
    if (after < 0) after = pos;

    int total = pos + key_length + 1 + prefix.length() + value.length() + 2 + (length - after);
    str result(nullptr, total);
    // The block is new and private; it is filled here before anyone sees it.
    char* w = result.buffer->data() + result.start;
    w = put(w, p, pos);
    w = put(w, key, key_length);
    *w++ = sep;
    w = put(w, prefix.bytes(), prefix.length());
    w = put(w, value.bytes(), value.length());
    *w++ = '\r';
    *w++ = '\n';
    put(w, p + after, length - after);
    return result;
}

str replace_header(const str& text, const str& name, const str& value, char sep, const str& prefix)
{
    return replace_header_alt(text, name, str::null, value, sep, prefix);
}

}  // namespace kovo
