// mail_stand_ins.h: what start-up needs of the e-mail subsystem before it
// is built: the system e-mail and the body of the e-mail thread. Each
// stand-in logs what the real one will do (general, level 5).
#pragma once

#include "str.h"

namespace kovo {

// Queues a system e-mail unless the setting at setting_index is "false".
// The caller holds pbx_mutex (or runs before the threads start).
void send_system_email(int setting_index, const str& subject, const str& text, const str& attachment);

// Body of the e-mail thread; never returns.
void run_email_client();

}  // namespace kovo
