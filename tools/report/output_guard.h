#pragma once

#include <optional>
#include <string>
#include <vector>

namespace sundrel::report {

// Why a report must not be written to `output`, or none when it may: an
// output never replaces a recording (a file that begins with the raw header's
// magic), a file the same call reads (its recordings, settings, template),
// or another output of the call.
class OutputGuard {
public:
    explicit OutputGuard(std::vector<std::string> inputs);

    // Checks `output` and, when it may be written, remembers it as taken.
    std::optional<std::string> refusal(const std::string& output);

private:
    std::vector<std::string> inputs_;
    std::vector<std::string> outputs_;
};

}  // namespace sundrel::report
