#pragma once

namespace sundrel::platform {

// Makes the calling thread, and the threads it starts from now on, yield
// the processor to the program's other threads when both want it: a
// worker that analyses beside the window thread then never keeps the
// window waiting for a core. Never raised again (an unprivileged program
// cannot). Does nothing where threads have no priority of their own.
void lowerThisThreadsPriority();

}  // namespace sundrel::platform
