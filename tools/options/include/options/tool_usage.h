#pragma once

#include <string>
#include <utility>

#include "options/argument_cursor.h"

// How every command-line tool answers its arguments before any work: the
// usage when asked for it, and bad usage refused with the usage, alike in
// each tool.
namespace sundrel::options {

// Thrown while a tool reads its arguments when they ask for its usage;
// ToolUsage::run answers it.
struct UsageAsked {};

// Throws UsageAsked when `argument` is "--help" or "-h".
void helpIfAsked(const std::string& argument);

// A tool's name and its usage text.
class ToolUsage {
public:
    // `tool` as the tool names itself in its messages ("sundrel-report");
    // `text` the usage, ending with a newline.
    constexpr ToolUsage(const char* tool, const char* text) : tool_(tool), text_(text) {}

    // Runs the tool's `work` (returning its exit status) and answers what
    // the reading of its arguments throws: UsageAsked with the usage on
    // standard output and status 0, an OptionError with "TOOL: MESSAGE" and
    // the usage on standard error and status 2.
    template <typename Work>
    int run(Work&& work) const {
        try {
            return std::forward<Work>(work)();
        } catch (const UsageAsked&) {
            return help();
        } catch (const OptionError& error) {
            return refuse(error.what());
        }
    }

    // The usage on standard output; the exit status 0.
    int help() const;
    // "TOOL: MESSAGE" and the usage on standard error; the exit status of
    // bad usage, 2.
    int refuse(const std::string& message) const;

private:
    const char* tool_;
    const char* text_;
};

}  // namespace sundrel::options
