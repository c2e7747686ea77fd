// The lazy regular-expression matcher: substitution rules, plain searches,
// classes, quantifiers, group numbering, replacements, ENUM domains, NAPTR
// rules as DNS serves them, and the step and nesting limits that keep a
// hostile pattern from stalling the calling thread.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "regex_match.h"
#include "support/test_support.h"

using namespace kovo;
using kovo_test::to_std;

namespace {

str make(std::string_view v) { return str(v.data(), static_cast<int>(v.size())); }

// A value that does not begin at offset 0 of its block, so results must be
// cut with the right offsets.
str offset_slice(std::string_view v) { return make("##" + std::string(v)).mid(2); }

std::string repeat(const char* part, int count)
{
    std::string out;
    for (int i = 0; i < count; i++) out += part;
    return out;
}

// nullptr as the expected text means "no match": an empty result.
void expect_text(const str& result, const char* expected)
{
    if (!expected) {
        EXPECT_TRUE(result.is_empty()) << "got \"" << to_std(result) << "\"";
        return;
    }
    EXPECT_EQ(to_std(result), expected);
}

struct find_case {
    const char* subject;
    const char* pattern;
    bool fold;
    const char* expected;
};

void check_find_cases(const find_case* cases, size_t count)
{
    for (size_t i = 0; i < count; i++) {
        const find_case& c = cases[i];
        SCOPED_TRACE(std::string("subject '") + c.subject + "' pattern '" + c.pattern + "'" + (c.fold ? " fold" : ""));
        expect_text(regex_find(offset_slice(c.subject), offset_slice(c.pattern), c.fold), c.expected);
    }
}

}  // namespace

TEST(regex, substitution_rules)
{
    struct {
        const char* subject;
        const char* rule;
        const char* expected;
    } cases[] = {
        {"089", "!^0(.*)!+1\\1!", "+189"},
        {"89", "!^0(.*)!+1\\1!", nullptr},
        {"abc", "!b!!", nullptr},             // empty replacement: the whole rule is the pattern
        {"x!b!!y", "!b!!", "!b!!"},
        {"x12y", "12", "12"},                 // a plain pattern is accepted as a rule
        {"12", "/^(1)/x\\1/", "x1"},          // any first byte is the delimiter
        {"a\\", "!a\\!b!", "b"},              // the delimiter cannot be escaped: pattern a\ .
        {"Hello", "!hello!x!i", nullptr},     // literals compare exactly, also with i
        {"Hello", "![h]ello!x!i", "x"},       // classes fold with i
        {"Hello", "![h]ello!x!", nullptr},
        {"Hello", "![h]ello!x!zzi", "x"},     // i anywhere in the flags
        {"567", "!(5)(6)(7)!\\3\\2\\1!", "765"},
        {"", "!.*!x!", nullptr},
        {"abc", "", nullptr},
        {"abc", "!", nullptr},
        {"abc", "!!x!", nullptr},             // empty pattern
        {"abc", "!b!", nullptr},              // no replacement field: the whole rule is the pattern
        {"a!b!c", "!b!", "!b!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("subject '") + c.subject + "' rule '" + c.rule + "'");
        expect_text(regex_substitute(offset_slice(c.subject), offset_slice(c.rule)), c.expected);
    }
}

// A literal run at the start of the pattern, followed by more pattern, must
// occur in the subject: this changes results that a search would find.
TEST(regex, quick_rejection)
{
    struct {
        const char* subject;
        const char* pattern;
        const char* substitute_result;   // through regex_substitute, rule !pattern!m!
        const char* find_result;         // through regex_find
    } cases[] = {
        {"ac", "ab?c", nullptr, "ac"},        // the run "ab" ends in a quantified byte
        {"xyz", "abc|xyz", nullptr, "xyz"},   // also with alternatives
        {"xyz", "[a]bc|xyz", "m", "xyz"},     // no run: the pattern begins with a class
        {"ABCD", "abc.", nullptr, nullptr},   // the run is searched case-sensitively
        {"x/y_z-1", "/y_z-1.?", "m", "/y_z-1"},
        {"abc", "abc", "m", "abc"},           // a run that is the whole pattern is searched normally
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("subject '") + c.subject + "' pattern '" + c.pattern + "'");
        str rule = make(std::string("!") + c.pattern + "!m!");
        expect_text(regex_substitute(make(c.subject), rule), c.substitute_result);
        expect_text(regex_find(make(c.subject), make(c.pattern), false), c.find_result);
    }
}

TEST(regex, laziness_and_markers)
{
    const find_case cases[] = {
        {"aaab", "a*b", true, "aaab"},
        {"aaa", "a*a", true, "a"},        // lazy: stops as soon as the rest matches
        {"xaaay", "a+y", false, "aaay"},
        {"aaa", "a{1,2}a", false, "aa"},
        {"abc", "^.*$", false, "abc"},    // the rest "$" matches only at the end
        {"abc", ".*", false, "abc"},      // at the end of a sequence: as many as it can
        {"aaa", "(a*)a", false, nullptr}, // the group's a* is at the end of its own text
        {"abc", "^$", false, nullptr},    // markers alone are no match
        {"", "a*", false, nullptr},
        {"", "^$", false, nullptr},
        {"abc", "", false, nullptr},
        {"^x", "^^x", false, "^x"},       // away from the start, ^ is a literal
        {"a$b", "a$b", false, "a$b"},
        {"ab", "b$", false, "b"},
    };
    check_find_cases(cases, std::size(cases));
}

TEST(regex, atoms_escapes_and_malformed_patterns)
{
    const find_case cases[] = {
        {"a.b", "a\\.b", false, "a.b"},
        {"axb", "a\\.b", false, nullptr},
        {"d", "\\d", false, "d"},           // no special classes behind a backslash
        {"5", "\\d", false, nullptr},
        {"*a", "*a", false, "*a"},          // a leading star is a literal
        {"a)", "a)", false, "a)"},
        {"]", "]", false, "]"},
        {"a{b", "a{b", false, "a{b"},       // "{" without "}" is an atom
        {"A", "a", true, nullptr},          // fold applies to classes only
        {"abc", "[abc", false, nullptr},    // class without "]"
        {"abc", "(abc", false, nullptr},    // group without ")"
        {"abc", "(a[)]", false, nullptr},   // the class swallows the ")"
        {"a)", "(a[)])", false, "a)"},
        {"ab", "a|[b", false, "a"},         // the walk stops at the first "|"
        {"ab", "[b|a", false, nullptr},     // a malformed atom before any "|"
        {"b", "a||b", false, "b"},          // an empty alternative never matches
        {"b", "|b", false, "b"},
        {"a|b", "[|]", false, "|"},         // "|" in a class is no split point
        {"a\\", "a\\", false, "a\\"},       // a trailing backslash is a literal backslash
        {"a", "a\\", false, nullptr},
        {"\\]", "[\\]]", false, "\\]"},     // class "[\]" holds a backslash, then "]"
        {"(x)", "(\\()x", false, nullptr},  // a backslash does not protect "(" in a group
        {"x)", "(x\\))", false, nullptr},   // group "(x\)" needs x\, then ")" is literal
        {"x\\)", "(x\\))", false, "x\\)"},
    };
    check_find_cases(cases, std::size(cases));
}

TEST(regex, classes)
{
    const find_case cases[] = {
        {"a", "[a-c-e]", false, "a"},
        {"c", "[a-c-e]", false, "c"},
        {"-", "[a-c-e]", false, "-"},
        {"e", "[a-c-e]", false, "e"},
        {"d", "[a-c-e]", false, nullptr},
        {"5", "[^0-9]", false, nullptr},
        {"x", "[^0-9]", false, "x"},
        {"\xe9", "[^0-9]", false, "\xe9"},
        {"b", "[A-C]", true, "b"},
        {"b", "[A-C]", false, nullptr},
        {"B", "[a-c]", true, "B"},          // the candidate folds too
        {"[", "[Z-a]", true, nullptr},      // Z folds to z: the range z-a is empty
        {"[", "[Z-a]", false, "["},
        {"a", "[\x01-\x7f]", false, "a"},
        {"\xe9", "[\x01-\x7f]", false, nullptr},  // bytes compare signed: 0xe9 is below 1
        {"\xe9", "[\x80-\xff]", false, "\xe9"},
        {"a", "[\x80-\xff]", false, nullptr},
        {"b", "[a-\xff]", false, nullptr},  // 'a' to -1 is empty
        {"m", "[a\\-z]", false, "m"},       // an escaped "-" still forms a range
        {"-", "[-a]", false, "-"},
        {"-", "[a-]", false, "-"},
        {"]", "[]a]", false, "]"},
        {"b", "[^]a]", false, "b"},
        {"]", "[^]a]", false, nullptr},
        {"^", "[x^]", false, "^"},
        {"\\", "[a\\]", false, "\\"},       // a trailing backslash in a class is itself
        {"ABC", "[a-c]+", true, "ABC"},
    };
    check_find_cases(cases, std::size(cases));
}

TEST(regex, quantifier_bounds)
{
    const find_case cases[] = {
        {"xaaa", "xa{2}", false, "xaa"},
        {"xa", "xa{2}", false, nullptr},
        {"aaaa", "a{,3}", false, "aaa"},    // {,n} is exactly n
        {"aa", "a{,3}", false, nullptr},
        {"aaaa", "a{2,}", false, "aaaa"},
        {"aaaa", "a{2,3}", false, "aaa"},
        {"aaaa", "a{3,0}", false, "aaa"},   // a maximum below 1 means exactly the minimum
        {"xb", "xa{0}b", false, "xb"},      // {0} skips the atom
        {"xab", "xa{0}b", false, nullptr},
        {"bc", "ba{x}c", false, "bc"},      // a non-number reads as 0
        {"ab", "a{-2}b", false, "b"},
        {"aaa", "a{,}", false, "aaa"},      // no number and a comma: 0 or more
        {"aaa", "a{ 2 }", false, "aa"},
    };
    check_find_cases(cases, std::size(cases));
}

// Groups take the next number on every entry (also while the rest of a
// sequence is tried ahead, and on each repetition) and give it back only
// when they fail; slots keep the text of the latest successful entry.
TEST(regex, group_numbering)
{
    struct {
        const char* subject;
        const char* rule;
        const char* expected;
    } cases[] = {
        {"56", "!(5|6)+!\\1!", "5"},
        {"56", "!(5|6)+!\\2!", "6"},
        {"b", "!(a)|(b)!\\1-\\2!", "b-"},            // the failed (a) gave number 1 back
        {"ab", "!(a)c|(a)b!\\1\\2!", "aa"},           // (a) of the failed left part kept number 1
        {"ab", "!^.+(b)!\\1\\2!", "bb"},              // the look-ahead entry took number 1
        {"abcdefghijk", "!(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)!\\9\\1\\10!", "iaa0"},
        {"abc", "!((a)(b))c!\\1\\2\\3!", "abab"},
        {"x", "!(^)x![\\1]!", "[]"},                  // a group that consumed only a marker
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("subject '") + c.subject + "' rule '" + c.rule + "'");
        expect_text(regex_substitute(make(c.subject), make(c.rule)), c.expected);
    }
}

TEST(regex, replacement_with_variables)
{
    regex_vars vars;
    vars['n'] = make("alice");
    vars['e'] = str();
    vars['0'] = make("zero");
    vars['1'] = make("one");   // digits 1 to 9 always name groups
    struct {
        const char* rule;
        const char* expected;
    } cases[] = {
        {"!^(.*)$!sip:\\1@x!", "sip:123@x"},
        {"!^(.*)$!\\n-\\1!", "alice-123"},
        {"!^(.*)$![\\e]!", "[]"},             // a variable that is present and empty
        {"!^(.*)$!\\q!", "q"},                // no such variable: the byte itself
        {"!^(.*)$!a\\\\b!", "a\\b"},
        {"!^(.*)$!\\0!", "zero"},
        {"!^(.*)$!x\\5y!", "xy"},              // a group never set is empty
        {"!^(.*)$!end\\", "end\\"},           // a trailing backslash is copied
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        expect_text(regex_substitute_vars(make("123"), make(c.rule), vars), c.expected);
    }
    expect_text(regex_substitute(make("123"), make("!^(.*)$!\\0\\n!")), "0n");
}

TEST(regex, enum_domain)
{
    struct {
        const char* number;
        const char* expected;
    } cases[] = {
        {"+4930", "0.3.9.4.e164.arpa"},
        {"+49 (30) 7", "7.0.3.9.4.e164.arpa"},
        {"+441632960083", "3.8.0.0.6.9.2.3.6.1.4.4.e164.arpa"},
        {"+1-770-555-1212", "2.1.2.1.5.5.5.0.7.7.1.e164.arpa"},
        {"4+9", "9.4.e164.arpa"},             // a later "+" is skipped
        {"49a30", nullptr},                   // a letter: not a telephone number
        {"+-()", "e164.arpa"},
        {"", "e164.arpa"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        expect_text(enum_domain(offset_slice(c.number), make("e164.arpa")), c.expected);
    }
}

// NAPTR rewrite rules as published in DNS (the examples of the NAPTR and
// ENUM RFCs), and rules where this matcher answers differently from a
// POSIX engine; each difference is noted.
TEST(regex, naptr_rules)
{
    struct {
        const char* subject;
        const char* rule;
        const char* expected;
    } cases[] = {
        {"urn:cid:199606121851.1@bar.example.com", "!^urn:cid:.+@([^\\.]+\\.)(.*)$!\\2!i", "example.com"},
        {"+1-770-555-1212", "!^.*$!sip:information@foo.se!i", "sip:information@foo.se"},
        {"+1-770-555-1212", "!^.*$!mailto:information@foo.se!i", "mailto:information@foo.se"},
        {"+441632960083", "!^.*$!sip:phoneme@example.net!", "sip:phoneme@example.net"},
        {"+441632960083", "!^\\+44(.*)$!sip:0\\1@example.net!", "sip:01632960083@example.net"},
        {"http://www.example.com/a?b", "!^http://([^:/?#]*).*$!\\1!i", "www.example.com"},
        // POSIX with i: example.com; here literals compare exactly.
        {"URN:CID:1@bar.example.com", "!^urn:cid:.+@([^\\.]+\\.)(.*)$!\\2!i", nullptr},
        // POSIX: 0; here (.*) takes the whole rest, and [0-9] then fails.
        {"+4930", "!^\\+(.*)([0-9])$!\\2!", nullptr},
        // POSIX: b; as above for (.*) before "@". A class avoids it.
        {"a@b", "!^(.*)@(.*)$!\\2!", nullptr},
        {"a@b", "!^([^@]*)@(.*)$!\\2!", "b"},
        // POSIX: c (greedy .*); here .* stops at the first "@".
        {"a@b@c", "!^.*@(.*)$!\\1!", "b@c"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("subject '") + c.subject + "' rule '" + c.rule + "'");
        expect_text(regex_substitute(make(c.subject), make(c.rule)), c.expected);
    }
}

// Hostile patterns end with "no match" once the step budget or the nesting
// cap is spent, and the stop is counted; the same patterns on short
// subjects, and simple patterns on long subjects, keep their exact results.
TEST(regex, limits)
{
    std::string long_a(20000, 'a');
    struct {
        std::string subject;
        std::string pattern;
        const char* expected;
        bool stops;
    } cases[] = {
        {"aax", "(.*)*x", "x", false},
        {long_a + "x", "(.*)*x", nullptr, true},
        {"aax", ".*.*.*.*.*.*.*.*.*.*x", "aax", false},
        {long_a + "x", ".*.*.*.*.*.*.*.*.*.*x", nullptr, true},
        {"b", repeat("a?", 12) + "b", "b", false},
        {"b", repeat("a?", 60) + "b", nullptr, true},   // the work doubles with every a?
        {"a", repeat("(", 100) + "a" + repeat(")", 100), "a", false},
        {"a", repeat("(", 600) + "a" + repeat(")", 600), nullptr, true},
        {std::string(200000, 'a') + "b", "b", "b", false},
        {long_a + long_a, "^(.*)$", nullptr, false},   // expected: the whole subject (checked below)
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern.substr(0, 40) + " on " + std::to_string(c.subject.size()) + " bytes");
        unsigned before = regex_limit_stop_count.load();
        str found = regex_find(make(c.subject), make(c.pattern), false);
        EXPECT_EQ(regex_limit_stop_count.load() - before, c.stops ? 1u : 0u);
        if (c.pattern == "^(.*)$")
            EXPECT_EQ(to_std(found), c.subject);
        else
            expect_text(found, c.expected);
    }
    // The substitution path is bounded the same way.
    unsigned before = regex_limit_stop_count.load();
    expect_text(regex_substitute(make(long_a + "x"), make("!(.*)*x!y!")), nullptr);
    EXPECT_EQ(regex_limit_stop_count.load() - before, 1u);
}
