// small_services.cpp: see small_services.h.
#include "small_services.h"

#include <time.h>

#include "control_stand_ins.h"
#include "process.h"

namespace kovo {

void sleep_unlocked(int ms)
{
    mutex::assert_held(pbx_mutex, "sleep_unlocked");
    pbx_mutex.unlock();
    // An ms of 0 or less skips the sleep but still releases and retakes pbx_mutex, which lets
    // waiting threads in.
    if (ms > 0) {
        // This splits ms into seconds and nanoseconds, so 1500 gives {1, 500000000}. nanosleep
        // writes the unslept rest back into pause for the next try.
        timespec pause{ms / 1000, static_cast<long>(ms % 1000) * 1000000};
        while (nanosleep(&pause, &pause) != 0) {
            // interrupted by a signal: sleep the rest
        }
    }
    pbx_mutex.lock();
}

int ctrl_queue_size()
{
    ctrl_queue_mutex.lock();
    int size = static_cast<int>(ctrl_queue.size());
    ctrl_queue_mutex.unlock();
    return size;
}

}  // namespace kovo
