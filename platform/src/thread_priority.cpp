#include "platform/thread_priority.h"

#include <sys/resource.h>
#include <unistd.h>

namespace sundrel::platform {

namespace {
// Niceness 10 weighs a tenth of the default under Linux's scheduler.
constexpr int kWorkerNiceness = 10;
}  // namespace

void lowerThisThreadsPriority() {
    // On Linux a thread's niceness is its own, set through its thread id,
    // and threads it creates inherit it.
    const id_t thread = static_cast<id_t>(gettid());
    const int current = getpriority(PRIO_PROCESS, thread);
    if (current < kWorkerNiceness) {
        setpriority(PRIO_PROCESS, thread, kWorkerNiceness);
    }
}

}  // namespace sundrel::platform
