/*
 * Puts FFTW's planner into thread-safe mode once per process, however often called.
 */
#include "analysis/fftw_planner.h"

#include <fftw3.h>

#include <mutex>

namespace sundrel::analysis {

void makeFftwPlannerThreadSafe() {
    static std::once_flag once;
    std::call_once(once, [] { fftw_make_planner_thread_safe(); });
}

}  // namespace sundrel::analysis
