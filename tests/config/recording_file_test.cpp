// The recording file names of an account.
#include <gtest/gtest.h>

#include <string>

#include "recording_file.h"

using namespace kovo;

// An empty greeting kind still leaves the dash before ".wav", and id 0 is formatted like any
// other.
TEST(recording_file, names)
{
    struct {
        // Each name is copied through c_str so EXPECT_EQ compares plain text.
        std::string name, expected;
    } cases[] = {
        {std::string(greeting_file(12, str("busy")).c_str()), "recordings/personal12-busy.wav"},
        {std::string(greeting_file(3, str("")).c_str()), "recordings/personal3-.wav"},
        {std::string(name_recording_file(7).c_str()), "recordings/name7.wav"},
        {std::string(name_recording_file(0).c_str()), "recordings/name0.wav"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.name, c.expected);
}
