// mail_stand_ins.cpp: stand-ins of the e-mail subsystem (see mail_stand_ins.h).
#include "mail_stand_ins.h"

#include "log.h"
#include "settings.h"
#include "timer.h"

namespace kovo {

void send_system_email(int setting_index, const str& subject, const str&, const str&)
{
    if (get_setting(setting_index) == "false") return;
    if (log_enabled(0, 5))
        log(0, 5, str::format("send_system_email: not built yet, would send \"%s\"", &subject), str::null);
}

void run_email_client()
{
    if (log_enabled(0, 5)) log(0, 5, str("run_email_client: not built yet, would send the spooled e-mail"), str::null);
    semaphore& never_posted = *new semaphore;   // never destroyed: the thread outlives main
    for (;;) never_posted.wait();
}

}  // namespace kovo
