// recording_file.h: the file names under which an account's recorded name
// and personal greetings are kept ("recordings/..."), for the voicemail and
// the domain archive. Names only, no file access; any thread, no lock.
#pragma once

#include "str.h"

namespace kovo {

// "recordings/personal<account>-<greeting>.wav".
str greeting_file(int account, const str& greeting);

// "recordings/name<account>.wav".
str name_recording_file(int account);

}  // namespace kovo
