#pragma once

namespace sundrel::analysis {

// FFTW's planner serves one thread at a time unless told otherwise, and the
// process shares one planner between the engine and the analyses here. Every
// place that makes a plan calls this first, so that pairs analysed on
// several threads at once plan safely.
void makeFftwPlannerThreadSafe();

}  // namespace sundrel::analysis
