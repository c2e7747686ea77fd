// regex_match.cpp: the lazy regular-expression matcher behind regex_substitute,
// regex_substitute_vars and regex_find, and enum_domain. Called by dial
// plans, number rewriting, attendant and IVR input, provisioning, NAPTR
// processing and SIP match tests, on any thread; it takes no lock (the
// budget log line goes through log, which takes log_mutex).
//
// The pattern text is interpreted on every call; nothing is compiled. The
// subject is seen as a string of n + 2 tokens: position 0 is the start
// marker, positions 1 to n are the subject bytes and n + 1 is the end
// marker. Matching functions take a token position s and return the
// position after what they consumed; returning s itself means "no match"
// (an empty result), so every match consumes at least one token.
#include "regex_match.h"

#include <climits>
#include <cstring>

#include "log.h"

namespace kovo {

std::atomic<unsigned> regex_limit_stop_count{0};

namespace {

constexpr int c_unbounded = INT_MAX;

// Slot k holds the text of the latest successful entry into group k
// (0: the whole match) as byte offsets in the subject; slots are only ever
// overwritten during one search, never cleared.
struct regex_captures {
    int from[10] = {};
    int to[10] = {};
    long long group_counter = 1;   // number the next group entry takes
};

// The state of one search: the subject, the pattern, the captures and the
// limits. Lives on the caller's stack for one call.
struct regex_search {
    const unsigned char* subject;
    int n;                       // subject bytes; tokens are 0 .. n + 1
    const str* pattern;
    const char* p;               // pattern bytes
    bool fold;
    regex_captures captures;
    long long steps_left;
    int depth;
    bool stopped;                // a limit was reached: every result is empty
    bool stopped_by_depth;
};

bool spend(regex_search& m, long long steps)
{
    m.steps_left -= steps;
    if (m.steps_left < 0) m.stopped = true;
    return !m.stopped;
}

unsigned char regex_fold_case(unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c; }

// End (exclusive) of the class starting with "[" at from: the first "]" at
// index 2 of the atom or later (3 or later after "[^"), so "[]a]" holds
// "]" and "a". -1 when there is none.
int class_end(const char* p, int from, int to)
{
    int k = from + 2;
    if (from + 1 < to && p[from + 1] == '^') k = from + 3;
    for (; k < to; k++) {
        if (p[k] == ']') return k + 1;
    }
    return -1;
}

// End (exclusive) of the atom starting at from, or -1 for a malformed one.
// A group runs to its matching ")", skipping classes whole (a class
// without "]" makes the group malformed); a backslash protects nothing
// inside a group. A lone backslash at the end is an atom
// of its own (a literal backslash), so nothing is read past the end.
int regex_first_atom(regex_search& m, int from, int to)
{
    const char* p = m.p;
    int end;
    switch (p[from]) {
        case '[':
            end = class_end(p, from, to);
            break;
        case '(': {
            end = -1;
            int nesting = 1;
            int k = from + 1;
            while (k < to) {
                char c = p[k];
                if (c == '[') {
                    k = class_end(p, k, to);
                    if (k < 0) break;
                    continue;
                }
                if (c == '(') {
                    nesting++;
                } else if (c == ')' && --nesting == 0) {
                    end = k + 1;
                    break;
                }
                k++;
            }
            break;
        }
        case '\\':
            end = from + 1 < to ? from + 2 : from + 1;
            break;
        default:
            end = from + 1;
            break;
    }
    spend(m, 1 + ((end < 0 ? to : end) - from) / 32);
    return end;
}

// End (exclusive) of the quantifier right after an atom ending at from;
// from itself when there is none. "{" counts only with a later "}".
int regex_quantifier(const char* p, int from, int to)
{
    if (from >= to) return from;
    char c = p[from];
    if (c == '*' || c == '+' || c == '?') return from + 1;
    if (c == '{') {
        const void* close = memchr(p + from + 1, '}', static_cast<size_t>(to - from - 1));
        if (close) return static_cast<int>(static_cast<const char*>(close) - p) + 1;
    }
    return from;
}

// Repetition bounds of the quantifier [from, to). Inside braces the first
// and second comma-separated words are decimal numbers (leading commas are
// skipped, so "{,5}" is exactly 5); a text ending in "," has no maximum.
void regex_bounds(const regex_search& m, int from, int to, int& minimum, int& maximum)
{
    if (from == to) {
        minimum = maximum = 1;
        return;
    }
    switch (m.p[from]) {
        case '*': minimum = 0; maximum = c_unbounded; return;
        case '+': minimum = 1; maximum = c_unbounded; return;
        case '?': minimum = 0; maximum = 1; return;
        default: break;
    }
    str inner = str::slice_of(*m.pattern, m.pattern->start + from + 1, m.pattern->start + to - 1);
    minimum = inner.word(0, ',').to_int();
    str second = inner.word(1, ',');
    if (!second.is_empty()) {
        int value = second.to_int();
        maximum = value < 1 ? minimum : value;
    } else if (inner.length() > 0 && m.p[to - 2] == ',') {
        maximum = c_unbounded;
    } else {
        maximum = minimum;
    }
}

// Byte of a class text at k with its backslash pair resolved; next is set
// to the position after it. A lone backslash at the end stands for itself.
signed char class_byte(const char* p, int k, int to, int& next)
{
    if (p[k] == '\\' && k + 1 < to) {
        next = k + 2;
        return static_cast<signed char>(p[k + 1]);
    }
    next = k + 1;
    return static_cast<signed char>(p[k]);
}

signed char fold_signed(signed char c, bool fold)
{
    return fold ? static_cast<signed char>(regex_fold_case(static_cast<unsigned char>(c))) : c;
}

// Whether byte is in the class text [from, to) (without the brackets).
// Ranges compare signed bytes, so "[\x01-\x7f]" excludes bytes of 0x80
// and above and "[a-\xff]" is empty.
bool regex_class_match(unsigned char byte, const char* p, int from, int to, bool fold)
{
    bool invert = false;
    if (from < to && p[from] == '^') {
        invert = true;
        from++;
    }
    signed char c = fold_signed(static_cast<signed char>(byte), fold);
    bool found = false;
    int k = from;
    while (k < to && !found) {
        int k1, k2, k3;
        signed char low = fold_signed(class_byte(p, k, to, k1), fold);
        if (k1 < to) {
            signed char dash = class_byte(p, k1, to, k2);
            if (dash == '-' && k2 < to) {
                signed char high = fold_signed(class_byte(p, k2, to, k3), fold);
                found = low <= c && c <= high;
                k = k3;
                continue;
            }
        }
        found = low == c;
        k = k1;
    }
    return found != invert;
}

// The subject bytes of the tokens [a, b) as offsets; markers give nothing.
void regex_plain_text(const regex_search& m, int a, int b, int& from, int& to)
{
    from = (a < 1 ? 1 : a) - 1;
    to = (b > m.n + 1 ? m.n + 1 : b) - 1;
    if (to < from) to = from;
}

int regex_match_alternatives(regex_search& m, int s, int from, int to);

// One repetition of the atom [from, to) at token s: the position after it,
// or -1. A group takes the next number on entry and gives it back when it
// fails; entries numbered 10 and above match but are not stored.
int regex_match_atom(regex_search& m, int s, int from, int to)
{
    if (!spend(m, 1)) return -1;
    const char* p = m.p;
    bool is_byte = s >= 1 && s <= m.n;
    unsigned char byte = is_byte ? m.subject[s - 1] : 0;
    char c = p[from];
    switch (c) {
        case '[':
            if (!is_byte || !spend(m, (to - from) / 32)) return -1;
            return regex_class_match(byte, p, from + 1, to - 1, m.fold) ? s + 1 : -1;
        case '(': {
            long long number = m.captures.group_counter++;
            int r = regex_match_alternatives(m, s, from + 1, to - 1);
            if (r == s) {
                m.captures.group_counter = number;
                return -1;
            }
            if (number <= 9) regex_plain_text(m, s, r, m.captures.from[number], m.captures.to[number]);
            return r;
        }
        case '\\': {
            char escaped = to - from == 2 ? p[from + 1] : '\\';
            return is_byte && byte == static_cast<unsigned char>(escaped) ? s + 1 : -1;
        }
        default:
            if (is_byte && (c == '.' || byte == static_cast<unsigned char>(c))) return s + 1;
            if (c == '^' && s == 0) return s + 1;
            if (c == '$' && s == m.n + 1) return s + 1;
            return -1;
    }
}

// The core: matches the atoms of [from, to) one after another from token
// s0. A quantified atom first tries the rest of this sequence ahead once it
// has its minimum, and stops repeating as soon as the rest matches; at the
// end of the sequence the rest is empty, which never matches, so the atom
// repeats as often as it can. Returns the end of the match or s0.
int regex_match_sequence(regex_search& m, int s0, int from, int to)
{
    const int tokens = m.n + 2;
    int s = s0;
    int rest = from;
    while (rest < to) {
        int atom_end = regex_first_atom(m, rest, to);
        if (atom_end < 0 || m.stopped) return s0;
        int quantifier_end = regex_quantifier(m.p, atom_end, to);
        if (!spend(m, (quantifier_end - atom_end) / 32)) return s0;
        int minimum, maximum;
        regex_bounds(m, atom_end, quantifier_end, minimum, maximum);
        int i = 0;
        while (s < tokens && i < maximum) {
            if (i >= minimum && quantifier_end < to) {
                int r = regex_match_alternatives(m, s, quantifier_end, to);
                if (m.stopped) return s0;
                if (r != s) break;
            }
            int next = regex_match_atom(m, s, rest, atom_end);
            if (m.stopped) return s0;
            if (next < 0) break;
            s = next;
            i++;
        }
        if (i < minimum) return s0;
        rest = quantifier_end;
    }
    return s;
}

// Tries the alternatives of [from, to), split at each "|" that stands where
// an atom is expected (never inside a class, group or escape), left to
// right; the first non-empty result wins. An atom that cannot be delimited
// before a split point is found makes the result empty.
int regex_match_alternatives(regex_search& m, int s, int from, int to)
{
    if (m.stopped) return s;
    if (m.depth >= c_regex_max_depth) {
        m.stopped = true;
        m.stopped_by_depth = true;
        return s;
    }
    m.depth++;
    int result = s;
    for (;;) {
        if (!spend(m, 1 + (to - from) / 32)) break;
        if (!memchr(m.p + from, '|', static_cast<size_t>(to - from))) {
            result = regex_match_sequence(m, s, from, to);
            break;
        }
        int split = -1;
        int pos = from;
        while (pos < to) {
            if (m.p[pos] == '|') {
                split = pos;
                break;
            }
            int atom_end = regex_first_atom(m, pos, to);
            if (atom_end < 0) break;
            pos = regex_quantifier(m.p, atom_end, to);
        }
        if (m.stopped) break;
        if (split < 0) {
            if (pos < to) break;   // malformed atom
            result = regex_match_sequence(m, s, from, to);
            break;
        }
        // The left part has no split point of its own, so it is a plain
        // sequence; the right part may hold further alternatives.
        result = regex_match_sequence(m, s, from, split);
        if (result != s || m.stopped) break;
        from = split + 1;
    }
    m.depth--;
    return m.stopped ? s : result;
}

// Runs the search over every start position, from the start marker to the
// end marker; the first attempt whose plain text is not empty is the
// match, stored in slot 0. Returns whether there was one. A search stopped
// by its limits counts as no match and is logged here.
bool run_search(regex_search& m)
{
    int length = m.pattern->length();
    if (length == 0 || m.n == 0) return false;
    for (int start = 0; start <= m.n + 1; start++) {
        m.captures.group_counter = 1;
        int r = regex_match_alternatives(m, start, 0, length);
        if (m.stopped) break;
        int from, to;
        regex_plain_text(m, start, r, from, to);
        if (to > from) {
            m.captures.from[0] = from;
            m.captures.to[0] = to;
            return true;
        }
    }
    if (m.stopped) {
        regex_limit_stop_count.fetch_add(1, std::memory_order_relaxed);
        if (log_enabled(0, 2)) {
            str shown = m.pattern->left(80);
            log(0, 2,
                str::format("regex: search for \"%s\" in %d bytes stopped at the %S; treated as no match", &shown,
                            m.n, m.stopped_by_depth ? "nesting limit" : "step limit"),
                str::null);
        }
    }
    return false;
}

void start_search(regex_search& m, const str& subject, const str& pattern, bool fold)
{
    m.subject = reinterpret_cast<const unsigned char*>(subject.bytes());
    m.n = subject.length();
    m.pattern = &pattern;
    m.p = pattern.bytes();
    m.fold = fold;
    m.steps_left = c_regex_step_budget + static_cast<long long>(c_regex_steps_per_subject_byte) * m.n;
    m.depth = 0;
    m.stopped = false;
    m.stopped_by_depth = false;
}

str slot_text(const str& subject, const regex_captures& captures, int k)
{
    return subject.mid(captures.from[k], captures.to[k] - captures.from[k]);
}

bool is_quick_run_byte(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '/';
}

// The fields of a rule: the first byte is the delimiter, which cannot be
// escaped; missing fields are empty. Without a replacement the whole rule
// is the pattern.
void regex_split_rule(const str& rule, str& pattern, str& replacement, bool& fold)
{
    const char* p = rule.bytes();
    int length = rule.length();
    // Positions of the first three delimiters after the leading one; a
    // missing one is the end of the rule.
    int cut[3] = {length, length, length};
    int found = 0;
    for (int i = 1; i < length && found < 3; i++) {
        if (p[i] == p[0]) cut[found++] = i;
    }
    auto field = [&](int from, int to) {
        return from < to ? str::slice_of(rule, rule.start + from, rule.start + to) : str();
    };
    pattern = field(1, cut[0]);
    replacement = found >= 1 ? field(cut[0] + 1, cut[1]) : str();
    str flags = found >= 2 ? field(cut[1] + 1, cut[2]) : str();
    fold = flags.contains('i');
    if (replacement.is_empty()) pattern = rule;
}

const str* find_var(const regex_vars* vars, char key)
{
    if (!vars) return nullptr;
    auto found = vars->find(key);
    return found == vars->end() ? nullptr : &found->second;
}

// The replacement with "\1" to "\9" filled from the captures and "\X" from
// vars (X itself when vars has no such key); a lone backslash at the end is
// copied as it is.
str fill_replacement(const str& replacement, const str& subject, const regex_captures& captures,
                     const regex_vars* vars)
{
    const char* p = replacement.bytes();
    int length = replacement.length();
    str out;
    int run = 0;   // start of the pending run of literal bytes
    for (int i = 0; i < length; i++) {
        if (p[i] != '\\' || i + 1 == length) continue;
        if (i > run) out.append(p + run, i - run);
        char key = p[i + 1];
        if (key >= '1' && key <= '9') {
            out += slot_text(subject, captures, key - '0');
        } else {
            const str* value = find_var(vars, key);
            if (value)
                out += *value;
            else
                out.append(key);
        }
        i++;
        run = i + 1;
    }
    if (length > run) out.append(p + run, length - run);
    return out;
}

str substitute(const str& subject, const str& rule, const regex_vars* vars)
{
    str pattern, replacement;
    bool fold;
    regex_split_rule(rule, pattern, replacement, fold);

    // Quick rejection: a literal run at the start of the pattern, followed
    // by more pattern, must occur in the subject. It spares the search for
    // the common dial plan entry that begins with a prefix.
    const auto* pp = reinterpret_cast<const unsigned char*>(pattern.bytes());
    int run = 0;
    while (run < pattern.length() && is_quick_run_byte(pp[run])) run++;
    if (run > 0 && run < pattern.length() && subject.find(pattern.left(run)) < 0) return str();

    regex_search m;
    start_search(m, subject, pattern, fold);
    if (!run_search(m)) return str();
    if (replacement.is_empty()) return slot_text(subject, m.captures, 0);
    return fill_replacement(replacement, subject, m.captures, vars);
}

}  // namespace

str regex_substitute_vars(const str& subject, const str& rule, const regex_vars& vars)
{
    return substitute(subject, rule, &vars);
}

str regex_substitute(const str& subject, const str& rule) { return substitute(subject, rule, nullptr); }

str regex_find(const str& subject, const str& pattern, bool fold)
{
    regex_search m;
    start_search(m, subject, pattern, fold);
    if (!run_search(m)) return str();
    return slot_text(subject, m.captures, 0);
}

str enum_domain(const str& number, const str& suffix)
{
    const auto* p = reinterpret_cast<const unsigned char*>(number.bytes());
    int length = number.length();
    int digits = 0;
    for (int i = 0; i < length; i++) {
        unsigned char c = p[i];
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return str();
        if (c >= '0' && c <= '9') digits++;
    }
    if (digits == 0) return suffix;
    str result;
    result.writable(2 * digits);
    char* out = result.buffer->data() + result.start;
    for (int i = length - 1; i >= 0; i--) {
        if (p[i] < '0' || p[i] > '9') continue;
        *out++ = static_cast<char>(p[i]);
        *out++ = '.';
    }
    result += suffix;
    return result;
}

}  // namespace kovo
