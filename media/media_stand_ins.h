// media_stand_ins.h: what start-up and the worker threads need of the call
// legs and codecs before those are built: the codec registry, the
// multicast sockets, the audio file thread and the slow-file-system flag.
// Each stand-in logs what the real one will do (general, level 5). Called
// on the main thread during start-up, and audio_file_thread as the body of
// its own thread. Replaced piece by piece by the media layer.
#pragma once

namespace kovo {

// Set by --flash: the audio file thread keeps closed files open in its
// table. Written before the threads start, read afterwards.
extern bool flash_operation;

// Assigns the codec numbers of the built-in payload names.
void init_codecs();

// Opens the multicast sockets of setting mcast_addresses; the last start-up step.
void open_multicast_sockets();

// Body of the audio file thread; never returns.
void audio_file_thread();

}  // namespace kovo
