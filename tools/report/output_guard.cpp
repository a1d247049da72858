#include "output_guard.h"

#include <filesystem>
#include <utility>

#include "recording/raw_file_reader.h"

namespace sundrel::report {
namespace {

namespace fs = std::filesystem;

// One file under two names: the same file when both exist (links included),
// else the same path once "." , ".." and links of the folders are resolved.
bool sameFile(const std::string& a, const std::string& b) {
    std::error_code error;
    if (fs::exists(a, error) && fs::exists(b, error)) {
        return fs::equivalent(a, b, error);
    }
    return fs::weakly_canonical(a, error) == fs::weakly_canonical(b, error);
}

}  // namespace

OutputGuard::OutputGuard(std::vector<std::string> inputs) : inputs_(std::move(inputs)) {}

std::optional<std::string> OutputGuard::refusal(const std::string& output) {
    if (recording::startsLikeRecording(output)) {
        return output + " is a recording; a report never replaces one";
    }
    for (const std::string& input : inputs_) {
        if (!input.empty() && sameFile(output, input)) {
            return output + " is read by this call (" + input + "); choose another output";
        }
    }
    for (const std::string& taken : outputs_) {
        if (sameFile(output, taken)) {
            return output + " is given as two outputs of this call";
        }
    }
    outputs_.push_back(output);
    return std::nullopt;
}

}  // namespace sundrel::report
