// Dial characters and dial patterns: the matcher's rules as a table, the
// same answers as a plain transcription of the rules (trying every split
// in turn) over many generated patterns and subjects, patterns with many
// wildcards against long subjects, "t:" domain patterns with a registered
// lookup, the version suffix, and the default logo as an outside PNG reader
// sees it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "dial_pattern.h"
#include "support/test_support.h"

using namespace kovo;
using kovo_test::run_command;

namespace {

// Builds the str from the std::string's data and its explicit size, so embedded NUL bytes, which
// the generated subjects can contain, stay in the text instead of ending it.
str make(const std::string& s) { return str(s.data(), static_cast<int>(s.size())); }

// The rules written out directly: look at the pattern's first byte and try
// the remainders, every split of '*' and '%' in turn.
bool reference_match(const std::string& s, const std::string& p)
{
    // This dial set is digits, '#', '*', '+' and '-'. It leaves out the '.' that is_dial_char
    // accepts, so '$' and '%' reject a dot: "1.2" against "$$$" is false.
    auto dial = [](char c) { return (c >= '0' && c <= '9') || c == '#' || c == '*' || c == '+' || c == '-'; };
    // Returns the suffix from i, or an empty string once i runs past the end. Skipping two bytes
    // after a lone trailing backslash therefore gives an empty remainder instead of making substr
    // throw.
    auto mid = [](const std::string& t, size_t i) { return i < t.size() ? t.substr(i) : std::string(); };
    // Past the end this yields '\0'. So the lone pattern "\\" matches the empty subject, and the
    // missing range end in "[0-]" reads as 0, which fails the b <= a check.
    auto at = [](const std::string& t, size_t i) { return i < t.size() ? t[i] : '\0'; };
    // Base case that every branch recurses toward: an empty pattern matches only an empty subject.
    if (p.empty()) return s.empty();
    switch (p[0]) {
    case '?':
        // '?' consumes exactly one subject byte of any value, NUL included.
        return !s.empty() && reference_match(mid(s, 1), mid(p, 1));
    case '$':
        // On an empty subject, at() gives '\0', which dial rejects, so "" against "$" is false
        // without a separate length check.
        return dial(at(s, 0)) && reference_match(mid(s, 1), mid(p, 1));
    case '*':
        // i runs to s.size() inclusive, so the star may also swallow the whole rest. With k stars
        // the splits multiply, which is why the generated inputs stay short.
        for (size_t i = 0; i <= s.size(); i++)
            if (reference_match(mid(s, i), mid(p, 1))) return true;
        return false;
    case '%':
        // Like '*', but the skipped bytes must all be dial bytes. For "2a1" against "%1": i=0
        // fails, '2' is a dial byte, i=1 "a1" fails, 'a' is not a dial byte, so the result is
        // false.
        for (size_t i = 0;; i++) {
            if (reference_match(mid(s, i), mid(p, 1))) return true;
            if (i >= s.size() || !dial(s[i])) return false;
        }
    case '[': {
        size_t close = p.find(']');
        // The class ends at the first ']', so "[]]" is an empty class followed by a literal ']'.
        // An empty class or one that is never closed fails outright.
        if (close == std::string::npos || close == 1) return false;
        std::string items = p.substr(1, close - 1);
        // Unsigned so that byte ranges compare by value; an empty subject gives 0 here.
        unsigned char c = static_cast<unsigned char>(at(s, 0));
        for (size_t i = 0; i < items.size();) {
            unsigned char a = static_cast<unsigned char>(items[i]);
            // An item followed by '-' forms a range with the byte after the dash. A leading dash,
            // as in "[-5]", is a literal because items[1] is '5'.
            if (i + 1 < items.size() && items[i + 1] == '-') {
                unsigned char b = static_cast<unsigned char>(at(items, i + 2));
                // An inverted or one-byte range ends the whole class as a failure once it is
                // reached. "[15-3]" still matches '1', because the '1' item is tried first, but
                // '4' reaches "5-3" and fails. "[5-5]" never matches.
                if (b <= a) return false;
                if (a <= c && c <= b) return reference_match(mid(s, 1), mid(p, close + 1));
                // Skips the start byte, the dash and the end byte.
                i += 3;
            } else {
                if (a == c) return reference_match(mid(s, 1), mid(p, close + 1));
                i++;
            }
        }
        return false;
    }
    case '\\':
        // A backslash makes the next pattern byte literal and consumes two pattern bytes.
        return at(s, 0) == at(p, 1) && reference_match(mid(s, 1), mid(p, 2));
    default:
        // Any other byte matches only itself, with case kept: "A" against "a" is false.
        return !s.empty() && s[0] == p[0] && reference_match(mid(s, 1), mid(p, 1));
    }
}

// Maps two hosts to domains 3 and 4; every other host gives 0. The test registers it through
// set_domain_lookup.
int lookup_domain_for_test(const str& host)
{
    if (host == "pbx.example.com") return 3;
    if (host == "other.example.com") return 4;
    return 0;
}

}  // namespace

TEST(dial_string, characters_and_strings)
{
    // All 256 char values are checked; unlike reference_match's dial lambda, this expected set
    // includes '.'.
    for (int c = 0; c < 256; c++) {
        bool expected = (c >= '0' && c <= '9') || c == '*' || c == '#' || c == '+' || c == '-' || c == '.';
        EXPECT_EQ(is_dial_char(static_cast<char>(c)), expected) << c;
    }
    struct {
        const char* text;
        bool dial;
    } cases[] = {{"", false}, {"1.5", true}, {"*97#", true}, {"+49-30", true}, {"12a", false}, {" 1", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(is_dial_string(str(c.text)), c.dial);
    }
}

TEST(match_dial_pattern, rules)
{
    struct {
        const char* subject;
        const char* pattern;
        bool match;
    } cases[] = {
        {"", "", true},        {"1", "", false},       {"", "*", true},       {"", "?", false},
        {"1", "1*", true},     {"19", "9*", false},    {"987", "9*", true},   {"125", "*5", true},
        {"152", "*5", false},  {"123", "1??", true},   {"12", "1??", false},  {"1234", "1??", false},
        {"123", "$$$", true},  {"#*+", "$$$", true},   {"12a", "$$$", false}, {"1.2", "$$$", false},
        {".", "$", false},     {"", "$", false},       {"", "%", true},       {"123#", "%", true},
        {"12a", "%", false},   {"23451", "%1", true},  {"2a1", "%1", false},  {"1", "%1", true},
        {"1.1", "%1", false},  {"5", "[135]", true},   {"4", "[135]", false}, {"bx", "[a-c]x", true},
        {"dx", "[a-c]x", false}, {"25", "[2-4]5", true}, {"35", "[2-4]5", true}, {"45", "[2-4]5", true},
        {"55", "[2-4]5", false}, {"5", "[5-5]", false}, {"1", "[12", false},   {"[12", "[12", false},
        {"", "[]", false},     {"]", "[]]", false},    {"-", "[-5]", true},   {"5", "[-5]", true},
        {"0", "[0-]", false},  {"1", "[15-3]", true},  {"4", "[15-3]", false}, {"*1", "\\*1", true},
        {"11", "\\*1", false}, {"a", "a\\", true},     {"ab", "a\\", false},  {"", "\\", true},
        {"A", "a", false},     {"abc", "a*c", true},   {"ac", "a*c", true},   {"ab", "a*c", false},
        {"1234567", "*3*5*", true}, {"1234567", "*5*3*", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "'" << c.subject << "' against '" << c.pattern << "'");
        EXPECT_EQ(match_dial_pattern(str(c.subject), str(c.pattern)), c.match);
    }
    // The compared bytes are those of the slices, not of the blocks around them.
    str whole("x12345y");
    // mid(1, 5) is "12345". "1*y" could match only if the matcher read the 'y' that lies beyond
    // the slice's end.
    EXPECT_TRUE(match_dial_pattern(whole.mid(1, 5), str("1*5")));
    EXPECT_FALSE(match_dial_pattern(whole.mid(1, 5), str("1*y")));
}

// Generated patterns over the bytes that matter, against generated subjects
// (NUL bytes included), compared with the plain transcription.
TEST(match_dial_pattern, same_answers_as_trying_every_split)
{
    // Every special pattern byte appears, plus '-' for ranges and '.' where the two dial sets
    // differ.
    const std::string pattern_bytes = "12a.#*?$%[]-\\";
    // ']', '\\' and NUL reach the escape and class paths, including the NUL that at() returns past
    // the end.
    const std::string subject_bytes = std::string("12a.#*-]\\") + '\0';
    // A fixed seed makes every run draw the same inputs, so a reported failing pair can be
    // reproduced.
    std::mt19937 rng(20240611);
    int matches = 0;
    for (int round = 0; round < 40000; round++) {
        std::string p, s;
        // Lengths up to 7 and 6 keep the exponential splitting of reference_match cheap over 40000
        // rounds.
        int pn = static_cast<int>(rng() % 8);
        int sn = static_cast<int>(rng() % 7);
        for (int i = 0; i < pn; i++) p += pattern_bytes[rng() % pattern_bytes.size()];
        for (int i = 0; i < sn; i++) s += subject_bytes[rng() % subject_bytes.size()];
        bool expected = reference_match(s, p);
        matches += expected;
        // Stops at the first disagreement and prints both strings.
        ASSERT_EQ(match_dial_pattern(make(s), make(p)), expected) << "subject '" << s << "' pattern '" << p << "'";
    }
    EXPECT_GT(matches, 1000);   // the generator reaches both answers
}

// Many wildcards against a long subject: trying every split would take
// longer than the age of the universe; the answer still comes out.
TEST(match_dial_pattern, many_wildcards_against_long_subjects)
{
    std::string ones(5000, '1');
    struct {
        std::string subject;
        std::string pattern;
        bool match;
    } cases[] = {
        {ones, "*1*1*1*1*1*1*1*2", false},
        {ones + "2", "*1*1*1*1*1*1*1*2", true},
        {ones, "%1%1%1%1%1%1%1%2", false},
        {ones, std::string(200, '*') + "2", false},
        {ones, std::string(5001, '?'), false},
        {ones, std::string(5000, '?'), true},
    };
    for (const auto& c : cases) {
        // Some patterns are 5000 bytes or more, so only the first 40 go into the trace.
        SCOPED_TRACE(c.pattern.substr(0, 40));
        EXPECT_EQ(match_dial_pattern(make(c.subject), make(c.pattern)), c.match);
    }
}

TEST(match_domain_pattern, domain_and_user)
{
    // The lookup is process-wide state, so it is cleared before the unregistered case is checked.
    set_domain_lookup(nullptr);
    EXPECT_FALSE(match_domain_pattern(url(str("sip:187@pbx.example.com")), str("t:1*"), 3)) << "no lookup registered";
    set_domain_lookup(lookup_domain_for_test);
    struct {
        const char* address;
        const char* pattern;
        int domain;
        bool match;
    } cases[] = {
        {"sip:187@pbx.example.com", "t:1*", 3, true},
        {"sip:187@PBX.example.com;user=phone", "t:1*", 3, true},
        {"sip:287@pbx.example.com", "t:1*", 3, false},
        {"sip:187@other.example.com", "t:1*", 3, false},
        {"sip:187@unknown.example.com", "t:1*", 0, false},
        {"sip:187@pbx.example.com", "1*", 3, false},
        {"sip:187@pbx.example.com", "x:1*", 3, false},
        {"sip:@pbx.example.com", "t:", 3, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.address << " " << c.pattern << " " << c.domain);
        EXPECT_EQ(match_domain_pattern(url(str(c.address)), str(c.pattern), c.domain), c.match);
    }
    // Cleared again so that later tests in the same process do not see this test's lookup.
    set_domain_lookup(nullptr);
}

TEST(version_suffix, form)
{
    std::string s(append_version_suffix(str("kovo")).c_str());
    ASSERT_GT(s.size(), 10u);
    EXPECT_EQ(s.substr(0, 5), "kovo|");
    // "|YYYY-a.b.c.d"
    size_t dash = s.find('-');
    // The first '-' must sit right after "kovo|" and four digits, at index 9.
    ASSERT_EQ(dash, 9u);
    for (size_t i = 5; i < 9; i++) EXPECT_TRUE(isdigit(static_cast<unsigned char>(s[i])));
    int dots = 0;
    for (size_t i = dash + 1; i < s.size(); i++) {
        if (s[i] == '.')
            dots++;
        else
            EXPECT_TRUE(isdigit(static_cast<unsigned char>(s[i]))) << s;
    }
    EXPECT_EQ(dots, 3);
}

TEST(default_logo, is_an_800x100_rgb_png_of_fixed_size)
{
    str logo = default_logo();
    // Ties default_logo_size and a fixed byte count to the returned length.
    ASSERT_EQ(logo.length(), default_logo_size);
    EXPECT_EQ(logo.length(), 32785);
    // Compares the first eight bytes with the standard PNG file signature.
    EXPECT_TRUE(logo.left(8) == str("\x89PNG\r\n\x1a\n", 8));
    // A second call must return equal bytes.
    EXPECT_TRUE(default_logo() == logo);

    char path[] = "/tmp/kovo_logo_XXXXXX.png";
    // The suffix length 4 keeps ".png" and replaces only the six X's.
    int fd = mkstemps(path, 4);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, logo.bytes(), static_cast<size_t>(logo.length())), logo.length());
    close(fd);
    // The file checked by python's own zlib and CRC code, and by Pillow
    // when it is there: chunk CRCs, the IHDR fields, and a full decode.
    std::string script =
        "import struct, sys, zlib\n"
        "data = open(sys.argv[1], 'rb').read()\n"
        "pos, idat, names = 8, b'', []\n"
        "while pos < len(data):\n"
        "    n, = struct.unpack('>I', data[pos:pos + 4]); kind = data[pos + 4:pos + 8]\n"
        "    body = data[pos + 8:pos + 8 + n]\n"
        "    assert zlib.crc32(kind + body) == struct.unpack('>I', data[pos + 8 + n:pos + 12 + n])[0], kind\n"
        "    names.append(kind.decode()); idat += body if kind == b'IDAT' else b''\n"
        "    if kind == b'IHDR': w, h, depth, colour = struct.unpack('>IIBB', body[:10])\n"
        "    pos += 12 + n\n"
        "raw = zlib.decompress(idat)\n"
        "assert len(raw) == h * (1 + 3 * w)\n"
        "out = [len(data), w, h, depth, colour, names[0], names[-1]]\n"
        "try:\n"
        "    from PIL import Image\n"
        "    im = Image.open(sys.argv[1]); im.load(); out += [im.size, im.mode]\n"
        "except ImportError:\n"
        "    out += [(w, h), 'RGB']\n"
        "print(*out)\n";
    bool ok = false;
    std::string python;
    for (const char* candidate : {"python3", "/usr/bin/python3"})
        if (system((std::string(candidate) + " -c 'import PIL' >/dev/null 2>&1").c_str()) == 0) {
            python = candidate;
            break;
        }
    if (python.empty() && system("python3 -c '' >/dev/null 2>&1") == 0) python = "python3";
    if (python.empty()) {
        // GTEST_SKIP returns from the test, so the temporary file is removed first.
        unlink(path);
        GTEST_SKIP() << "python3 is not installed";
    }
    std::string script_path = std::string(path) + ".py";
    FILE* f = fopen(script_path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs(script.c_str(), f);
    fclose(f);
    // stderr is merged so that an assertion traceback from the script shows in the failure
    // message.
    std::string out = run_command(python + " " + script_path + " " + path + " 2>&1", ok);
    // Both files are removed before the ASSERT, which would otherwise return early and leave them
    // behind.
    unlink(path);
    unlink(script_path.c_str());
    ASSERT_TRUE(ok) << out;
    // Byte count, width, height, bit depth 8, colour type 2 (truecolour), first and last chunk
    // names, then Pillow's size and mode. Without Pillow, the script prints the same (w, h) and
    // 'RGB' itself, so both paths give one line.
    EXPECT_EQ(out, "32785 800 100 8 2 IHDR IEND (800, 100) RGB\n");
}
