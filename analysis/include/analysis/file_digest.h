#pragma once

#include <string>

namespace sundrel::analysis {

// SHA-256 of a file's bytes, lower-case hex; empty when it cannot be read.
// What the run library knows a recording by, whatever its name or folder.
std::string fileSha256(const std::string& path);

}  // namespace sundrel::analysis
