// Stream framing: the end of the header block in its three forms, the split
// into header block and body, and extract_message on complete, partial,
// pipelined and badly framed input, where a Content-Length that is not a
// plain number in range must stop the stream instead of swallowing or
// misaligning the messages behind it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "message_framing.h"
#include "support/test_support.h"

using namespace kovo;
using kovo_test::to_std;

namespace {

// Builds the str with an explicit length, so embedded NULs in the test strings survive.
str S(const std::string& s) { return str(s.data(), static_cast<int>(s.size())); }

// Turns an outcome into text, so EXPECT_STREQ prints readable names on failure.
const char* name(framing f)
{
    switch (f) {
    case framing::complete: return "complete";
    case framing::need_more: return "need_more";
    case framing::error: return "error";
    }
    return "?";
}

}  // namespace

TEST(framing, header_end_and_split)
{
    // skip is the number of leading whitespace bytes, which include CR, LF and NUL. end is the
    // offset just past the terminator, counted from the start of the buffer, and 0 means no
    // terminator was found. For example, " \t\r\n\0" is skipped as 5 bytes, and "X\r\n\r\n" then
    // ends at 5 + 5 = 10.
    struct { std::string text; int skip; int end; const char* headers; const char* body; } cases[] = {
        {"a\n\nb", 0, 3, "a\n\n", "b"},
        {"a\r\nb", 0, 0, "", ""},
        {"\r\n\r\n", 4, 0, "", ""},              // the leading whitespace is skipped first
        {"a\r\n\r\nb", 0, 5, "a\r\n\r\n", "b"},
        {"a\r\rb", 0, 3, "a\r\r", "b"},
        {"a\r\n\nb", 0, 4, "a\r\n\n", "b"},      // found by its LF LF
        {std::string(" \t\r\n\0X\r\n\r\nbody", 14), 5, 10, "X\r\n\r\n", "body"},
        {"", 0, 0, "", ""},
        {"abc", 0, 0, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        str text = S(c.text);
        EXPECT_EQ(skip_whitespace(text), c.skip);
        EXPECT_EQ(find_header_end(text), c.end);
        EXPECT_EQ(to_std(message_headers(text)), c.headers);
        EXPECT_EQ(to_std(message_body(text)), c.body);
    }
}

TEST(framing, extract_message_cases)
{
    const std::string get = "GET / HTTP/1.1\r\nHost: a\r\n\r\n";
    // From the cases, with headers_only and no length header, the message is the header block
    // alone. The name may be the short form "l" or lowercase. Spaces around the value and leading
    // zeros are accepted, and an empty value means no body.
    struct { std::string buffer; bool headers_only; framing outcome; std::string message; } cases[] = {
        {"\r\n\r\n" + get, true, framing::complete, get},
        {get + "extra", true, framing::complete, get},
        {get + "extra", false, framing::complete, get + "extra"},   // no length: the whole rest
        {"A\r\nContent-Length: 5\r\n\r\nabc", true, framing::need_more, ""},
        {"A\r\nl: 2\r\n\r\nabXY", true, framing::complete, "A\r\nl: 2\r\n\r\nab"},
        {"A\r\ncontent-length:  5 \r\n\r\nabcde", true, framing::complete, "A\r\ncontent-length:  5 \r\n\r\nabcde"},
        {"A\r\nContent-Length: 0005\r\n\r\nabcde", true, framing::complete, "A\r\nContent-Length: 0005\r\n\r\nabcde"},
        {"A\r\nContent-Length:\r\n\r\nabc", true, framing::complete, "A\r\nContent-Length:\r\n\r\n"},
        {"A\r\nHost: a\r\n", true, framing::need_more, ""},
        {"\r\n\r\n", true, framing::need_more, ""},
        {"", true, framing::need_more, ""},
        // Lengths that cannot frame the stream.
        {"A\r\nContent-Length: -1000\r\n\r\nabc", true, framing::error, ""},
        {"A\r\nContent-Length: 4294967295\r\n\r\nabc", true, framing::error, ""},
        {"A\r\nContent-Length: 99999999999999999999999\r\n\r\nabc", true, framing::error, ""},
        {"A\r\nContent-Length: 16777217\r\n\r\nabc", true, framing::error, ""},
        {"A\r\nContent-Length: 5x\r\n\r\nabcde", true, framing::error, ""},
        {"A\r\nContent-Length: 1 2\r\n\r\nabc", true, framing::error, ""},
        {"A\r\nl: +3\r\n\r\nabc", true, framing::error, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.buffer);
        // Starts with a defined value, so every comparison reads the outcome of this call.
        framing outcome = framing::error;
        str message = extract_message(S(c.buffer), c.headers_only, outcome);
        EXPECT_STREQ(name(outcome), name(c.outcome));
        EXPECT_EQ(to_std(message), c.message);
    }
}

TEST(framing, pipelined_messages_come_out_one_by_one)
{
    const std::vector<std::string> messages = {
        "INVITE sip:a@b SIP/2.0\r\nContent-Length: 3\r\n\r\nabc",
        "OPTIONS sip:a@b SIP/2.0\r\nl: 0\r\n\r\n",
        "BYE sip:a@b SIP/2.0\r\nContent-Length: 4\r\n\r\n\r\n\r\n",   // a body of blank lines
        "ACK sip:a@b SIP/2.0\r\n\r\n",
    };
    // Blank lines stand between some messages, and "NOTI" at the end is an unfinished message. The
    // BYE body of blank lines is counted by its length, not taken as a separator.
    std::string stream = messages[0] + "\r\n\r\n" + messages[1] + messages[2] + "\r\n" + messages[3] + "NOTI";
    str buffer = S(stream);
    std::vector<std::string> got;
    framing outcome;
    for (;;) {
        str message = extract_message(buffer, true, outcome);
        if (outcome != framing::complete) break;
        got.push_back(to_std(message));
        // extract_message skips leading blank lines, and the message it returns excludes them.
        // Both lengths are therefore added: after INVITE, the buffer starts with four bytes of CR
        // LF, so the next cut is 4 plus the message length.
        buffer = buffer.mid(skip_whitespace(buffer) + message.length());
    }
    EXPECT_EQ(got, messages);
    EXPECT_STREQ(name(outcome), "need_more");
    EXPECT_EQ(to_std(buffer), "NOTI");
}

TEST(framing, length_limit)
{
    // With a limit of 100, a body of 100 bytes is accepted and a body of 101 is an error. An
    // unfinished header block is an error once it exceeds the limit, and need_more while it is
    // below.
    set_message_length_limit(100);
    struct { std::string buffer; framing outcome; } cases[] = {
        {"A\r\nl: 100\r\n\r\n" + std::string(100, 'x'), framing::complete},
        {"A\r\nl: 101\r\n\r\n" + std::string(101, 'x'), framing::error},
        {"A\r\nl: 100\r\n\r\n" + std::string(10, 'x'), framing::need_more},
        {"A: " + std::string(100, 'h'), framing::error},   // a header block that never ends
        {"A: " + std::string(90, 'h'), framing::need_more},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.buffer.substr(0, 20));
        framing outcome;
        extract_message(S(c.buffer), true, outcome);
        EXPECT_STREQ(name(outcome), name(c.outcome));
    }
    // A value of 0 restores 16777216, the limit under which a Content-Length of 16777217 was
    // rejected in the earlier test.
    set_message_length_limit(0);
    EXPECT_EQ(message_length_limit(), 16777216);
}
