#pragma once

#include <optional>
#include <string>

namespace sundrel::analysis {

// What the operator is told when the engine refuses a file (UTF-8): the
// reason, in the program's words, and the file. None for a result of 0.
// For a file too short to analyse, how many metres of track a recording
// needs at the file's own distance per frame (the program's when the header
// has none).
std::optional<std::string> analyseRefusalText(int result, const std::string& path,
                                              double programMetresPerFrame);

// Metres of track the shortest file the engine analyses holds, recorded at
// `metresPerFrame` and stopped without a trailer.
double shortestRecordingMetres(double metresPerFrame);

}  // namespace sundrel::analysis
