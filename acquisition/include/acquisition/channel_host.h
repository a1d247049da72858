#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "kestova/kestova.h"

namespace sundrel::acquisition {

// A fault of one rail's channel that the operator must see.
struct ChannelFault {
    enum class Kind {
        DeviceLost,  // the box went away ("connect error")
        OpenFile,    // the file could not be created ("open file error")
        WriteFile,   // bytes did not reach the file ("write file error")
    };
    Kind kind = Kind::DeviceLost;
    int side = 1;          // the rail the channel records: 1 left, 2 right
    std::string filePath;  // the channel's file

    // The fixed English text of the fault's message box.
    std::string_view text() const;
    // The status bar's text: the rail, the fault and the file (UTF-8).
    std::string statusText() const;
};

// Where an acquisition channel's worker hands its data, and how the thread
// that starts and stops channels waits for a worker. The program's host
// delivers to its windows through the panel messenger; a recorder without
// windows, or a test, brings its own.
class ChannelHost {
public:
    virtual ~ChannelHost() = default;

    // Code 4, from the worker thread: returns when the batch has been handled
    // (the bytes stay valid until then). lparam is the channel's rail side.
    virtual void deliverBatch(const PanelMessage& message, std::intptr_t side) = 0;

    // Code 6, from the worker thread, queued: data = the bytes the channel
    // has delivered since its start. The host keeps its own copy.
    virtual void postProgress(const PanelMessage& message) = 0;

    // On the thread that starts and stops the channels: returns once
    // `finished` is true, serving the worker's deliveries meanwhile, so a
    // worker inside deliverBatch can always finish.
    virtual void waitDelivering(const std::function<bool()>& finished) = 0;

    // From the worker thread (or the starting thread), without waiting for
    // the operator: a fault the operator must see.
    virtual void reportFault(const ChannelFault& fault) = 0;

protected:
    ChannelHost() = default;
    ChannelHost(const ChannelHost&) = default;
    ChannelHost& operator=(const ChannelHost&) = default;
};

}  // namespace sundrel::acquisition
