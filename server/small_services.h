// small_services.h: small services of the process that other parts call:
// the sleep that lets go of pbx_mutex, the descriptor test of the polling
// loops and the length of the control queue. Any thread under the locks
// named below.
#pragma once

namespace kovo {

// Releases pbx_mutex, sleeps ms milliseconds and takes pbx_mutex again, so
// that other control-half threads run meanwhile. The caller holds
// pbx_mutex and holds it again on return.
void sleep_unlocked(int ms);

// Whether a socket handle holds an open descriptor; the polling loops add
// only those.
inline bool is_valid_fd(int fd) { return fd >= 0; }

// Number of control messages waiting in ctrl_queue. Takes ctrl_queue_mutex.
int ctrl_queue_size();

}  // namespace kovo
