/*
 * Stands in for a host window that the engine posts panel messages to, copying each payload while
 * it is handled. The constructor can register its window as the default engine's through SetWnd,
 * and the destructor clears it again. The engine calls deliver, which finds the instance through
 * the window's context and hands panel messages to record. record copies the file-info block, the
 * section records or the data and axis arrays, according to the code. Tests then read messages,
 * codes() or withCode().
 */
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "kestova/kestova.h"

namespace kestova::testing {

// A host window that keeps a copy of every message it is sent, as a host
// must: payloads are valid only while the message is being handled.
class RecordingHost {
public:
    struct Received {
        uintptr_t code;
        intptr_t lparam;
        uintptr_t count;
        // True when the message carried no axis pointer.
        bool axisIsNull;
        std::vector<double> data;  // codes 12 and 14 to 18
        std::vector<double> axis;
        AnalysisInfoBlock info{};             // code 13
        std::vector<SectionRecord> sections;  // code 19
    };

    // Set as the default engine's window, or (false) for an engine of its own.
    explicit RecordingHost(bool setAsDefault = true) : setAsDefault_(setAsDefault) {
        if (setAsDefault_) {
            SetWnd(&window_);
        }
    }
    ~RecordingHost() {
        if (setAsDefault_) {
            SetWnd(nullptr);
        }
    }
    // Copying is barred because window_ holds this as its context, so a copy would deliver into
    // the original object.
    RecordingHost(const RecordingHost&) = delete;
    RecordingHost& operator=(const RecordingHost&) = delete;

    std::vector<Received> messages;

    KestovaHostWindow* window() { return &window_; }

    std::vector<uintptr_t> codes() const {
        std::vector<uintptr_t> result;
        for (const auto& m : messages) {
            result.push_back(m.code);
        }
        return result;
    }
    // Returns the first message with this code. When there is none, it returns a static, empty
    // Received, so callers see empty arrays instead of an error.
    const Received& withCode(uintptr_t code) const {
        for (const auto& m : messages) {
            if (m.code == code) {
                return m;
            }
        }
        static const Received none{};
        return none;
    }

private:
    // Any other message type is ignored, and every call returns 0.
    static intptr_t deliver(KestovaHostWindow* window, uint32_t message, uintptr_t wparam,
                            intptr_t lparam) {
        auto* self = static_cast<RecordingHost*>(window->context);
        if (message == KESTOVA_WM_PANEL_MESSAGE) {
            self->record(*reinterpret_cast<const PanelMessage*>(wparam), lparam);
        }
        return 0;
    }

    void record(const PanelMessage& message, intptr_t lparam) {
        Received r{message.code, lparam, message.count, message.axis == 0, {}, {}, {}, {}};
        const auto* data = reinterpret_cast<const double*>(message.data);
        const auto* axis = reinterpret_cast<const double*>(message.axis);
        // The file-info block is copied whole, by its size, without regard to count. Section
        // records and data use count as the number of elements to copy.
        if (message.code == KESTOVA_CODE_FILE_INFO) {
            std::memcpy(&r.info, reinterpret_cast<const void*>(message.data), sizeof r.info);
        } else if (message.code == KESTOVA_CODE_SECTIONS) {
            const auto* records = reinterpret_cast<const SectionRecord*>(message.data);
            r.sections.assign(records, records + message.count);
        } else if (message.count > 0) {
            r.data.assign(data, data + message.count);
            r.axis.assign(axis, axis + message.count);
        }
        messages.push_back(std::move(r));
    }

    bool setAsDefault_;
    // The context is this, which is how deliver recovers the instance.
    KestovaHostWindow window_{&RecordingHost::deliver, this};
};

}  // namespace kestova::testing
