// control_stand_ins.h: the control channel from the SIP half to the control
// half, as far as the main loop needs it before the channel's vocabulary is
// built: the queue of control messages, queue_ctrl_soap that appends to it
// and schedules the drain, and the dispatcher stand-in that logs each
// message. The drain itself (vantrel_soap) belongs to the server, which
// registers it with set_ctrl_drain before the threads start.
//
// Threads: queue_ctrl_soap from any thread of the SIP half, without
// pbx_mutex; ctrl_queue_mutex guards ctrl_queue and is taken after
// pbx_mutex, never while a message is handled. handle_ctrl_soap on the
// application timer thread with pbx_mutex held.
#pragma once

#include <list>

#include "mutex.h"
#include "str.h"

namespace kovo {

extern mutex& ctrl_queue_mutex;
extern std::list<str>& ctrl_queue;   // control messages, oldest first; guarded by ctrl_queue_mutex

// The drain that queue_ctrl_soap schedules; null until the server sets it.
void set_ctrl_drain(void (*drain)());

// Appends text to ctrl_queue and schedules the drain on http_thread_queue
// with no delay.
void queue_ctrl_soap(const str& text);

// Dispatches one control message; the stand-in logs it (general, level 5).
void handle_ctrl_soap(const str& text);

// Queues the event "BlackListAdr" (Adr, State, Reason when not empty) for
// the control half; the access list calls it when it blocks or unblocks an
// address. The stand-in logs it (general, level 5). No lock held.
void send_ctrl_black_list_adr(const str& address_text, bool blocked, const str& reason);

}  // namespace kovo
