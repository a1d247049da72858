/*
 * helpIfAsked throws UsageAsked for ToolUsage::run to catch; help prints the usage on stdout, and
 * refuse prints the message and then the usage on stderr.
 */
#include "options/tool_usage.h"

#include <cstdio>

namespace sundrel::options {

void helpIfAsked(const std::string& argument) {
    if (argument == "--help" || argument == "-h") {
        throw UsageAsked();
    }
}

int ToolUsage::help() const {
    std::fputs(text_, stdout);
    return 0;
}

int ToolUsage::refuse(const std::string& message) const {
    std::fprintf(stderr, "%s: %s\n%s", tool_, message.c_str(), text_);
    return 2;
}

}  // namespace sundrel::options
