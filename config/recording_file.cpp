// recording_file.cpp: the recording file names of recording_file.h.
#include "recording_file.h"

namespace kovo {

str greeting_file(int account, const str& greeting)
{
    return str::format("recordings/personal%d-%s.wav", account, &greeting);
}

str name_recording_file(int account) { return str::format("recordings/name%d.wav", account); }

}  // namespace kovo
