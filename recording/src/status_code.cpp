/*
 * Maps each recording status code to a fixed message for display; a plain lookup with no state.
 */
#include "recording/status_code.h"

namespace sundrel::recording {

// The returned views point at string literals, so they stay valid for the whole program and may be
// kept.
std::string_view statusText(StatusCode code) {
    switch (code) {
        case StatusCode::UnknownError:
            return "unknow error";
        case StatusCode::PortNotOpened:
            return "Port number is invalid or port is not opened in advance";
        case StatusCode::SetPortError:
            return "set pot error";
        case StatusCode::ClosePortError:
            return "close port error";
        case StatusCode::PortWriteError:
            return "port write error";
        case StatusCode::CreateThreadError:
            return "create thread error";
        case StatusCode::ConfigurationFileError:
            return "configuration file error";
        case StatusCode::OpenFileError:
            return "open file error";
        case StatusCode::WriteFileError:
            return "write file error";
        case StatusCode::EddyNumberError:
            return "eddy number error";
        // These two codes have no message of their own and fall through to the return after the
        // switch.
        case StatusCode::Success:
        case StatusCode::ThreadSuspendError:
            break;
    }
    // Also reached by any value the switch does not name.
    return {};
}

}  // namespace sundrel::recording
