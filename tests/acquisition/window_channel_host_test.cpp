// The windows as a channel's host: a worker's batches reach the real-time
// view while the window thread waits for it, and progress arrives as posted.
#include "acquisition/ui/window_channel_host.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <atomic>
#include <thread>
#include <vector>

#include "core/panel.h"
#include "core/panel_registry.h"
#include "core/user_messages.h"
#include "test_support/fake_panel_context.h"

namespace sundrel::acquisition {
namespace {

// Panel that logs each message. For code 4 the data field is a pointer to an int and is read
// through; for any other code the field is the value itself.
class RecordingPanel : public core::Panel {
public:
    void handlePanelMessage(const core::PanelMessage& message, std::intptr_t lparam) override {
        codes.push_back(message.code);
        data.push_back(message.code == 4 ? *reinterpret_cast<const int*>(message.data)
                                         : static_cast<int>(message.data));
        lparams.push_back(lparam);
    }
    std::vector<std::uintptr_t> codes;
    std::vector<int> data;
    std::vector<std::intptr_t> lparams;
};

TEST(WindowChannelHost, BatchesReachTheViewDuringAStopAndProgressAsPosted) {
    core::PanelRegistry registry;
    core::PanelMessenger messenger(registry);
    RecordingPanel view;
    RecordingPanel panel;
    registry.registerPanel(core::PanelSlot::RealTimeView, &view);
    registry.registerPanel(core::PanelSlot::MeasureControl, &panel);
    sundrel::testing::RecordingStatus status;
    WindowChannelHost host(messenger, nullptr, status);

    // The worker hands over three batches by pointer to its loop variable and posts three progress
    // values. The test thread meanwhile runs waitDelivering until the worker is done.
    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (int batch = 1; batch <= 3; ++batch) {
            const PanelMessage message{4, reinterpret_cast<std::uintptr_t>(&batch), 0, 4};
            // The pointer stays valid only because deliverBatch waits for the view to read it
            // before the loop moves on.
            host.deliverBatch(message, 2);  // returns once the view has read it
            PanelMessage progress{6, static_cast<std::uintptr_t>(batch * 1200), 0, 0};
            host.postProgress(progress);
            // Overwriting the record after the post shows the queued message holds its own copy of
            // 1200, 2400 and 3600.
            progress.data = 0;  // the worker's record changes; the post keeps its copy
        }
        done.store(true);
    });
    // The view's messages are handled while the window thread waits here; batches do not wait for
    // the event loop.
    host.waitDelivering([&] { return done.load(); });
    worker.join();
    EXPECT_EQ(view.data, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(view.lparams, (std::vector<std::intptr_t>{2, 2, 2}));
    // Posted progress sits in the event queue until processed, so the panel is checked only after
    // this.
    QCoreApplication::processEvents();
    EXPECT_EQ(panel.data, (std::vector<int>{1200, 2400, 3600}));
}

TEST(WindowChannelHost, AFaultNamesItsRailAndFileOnTheStatusBarBesideTheBox) {
    core::PanelRegistry registry;
    core::PanelMessenger messenger(registry);
    sundrel::testing::RecordingStatus status;
    std::vector<core::UserMessage> boxes;
    // Catches message boxes in a local vector; it is reset below before the vector goes out of
    // scope.
    core::setUserMessageSink([&](const core::UserMessage& m) { boxes.push_back(m); });
    WindowChannelHost host(messenger, nullptr, status);
    std::thread worker([&] {
        // Rail 2 with DeviceLost should read as the right rail and "connect error"; rail 1 with
        // WriteFile as the left and "write file error".
        host.reportFault({ChannelFault::Kind::DeviceLost, 2, "/data/x_right.raw"});
        host.reportFault({ChannelFault::Kind::WriteFile, 1, "/data/x_left.raw"});
    });
    worker.join();
    // Both the message boxes and the status texts reach the window thread through the event queue,
    // so they appear only after this.
    QCoreApplication::processEvents();
    core::setUserMessageSink({});
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "connect error");
    EXPECT_EQ(boxes[0].caption, "error");
    EXPECT_EQ(boxes[1].text, "write file error");
    ASSERT_EQ(status.texts.size(), 2u);
    EXPECT_TRUE(status.texts[0].startsWith(QString::fromUtf8("右侧")));
    EXPECT_TRUE(status.texts[0].endsWith("/data/x_right.raw"));
    EXPECT_TRUE(status.texts[1].startsWith(QString::fromUtf8("左侧")));
    EXPECT_TRUE(status.texts[1].contains("write file error"));
}

}  // namespace
}  // namespace sundrel::acquisition
