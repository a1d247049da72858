/*
 * Connects a measurement run to the panels: data batches go to the real-time view directly on the
 * calling thread, with their rail side. Progress messages and faults are queued to run later on
 * the messenger's thread.
 */
#include "acquisition/ui/window_channel_host.h"

#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "core/user_messages.h"

namespace sundrel::acquisition {

// A synchronous send: the batch is handled before this returns.
void WindowChannelHost::deliverBatch(const PanelMessage& message, std::intptr_t side) {
    messenger_.send(core::PanelSlot::RealTimeView, message, side);
}

void WindowChannelHost::postProgress(const PanelMessage& message) {
    // A copy: the worker rewrites its record with the next batch.
    core::PanelMessenger* messenger = &messenger_;
    QMetaObject::invokeMethod(
        messenger,
        [messenger, copy = message] { messenger->send(core::PanelSlot::MeasureControl, copy); },
        Qt::QueuedConnection);
}

void WindowChannelHost::waitDelivering(const std::function<bool()>& finished) {
    messenger_.waitDelivering(finished);
}

void WindowChannelHost::reportFault(const ChannelFault& fault) {
    // The QPointer makes parent.data() null if the dialog was destroyed before the queued call
    // runs.
    QPointer<QWidget> parent = dialogParent_;
    core::StatusSink* status = &status_;
    // Both texts are built here, before queueing, so the lambda never reads `fault` after this
    // returns.
    const QString text =
        QString::fromUtf8(fault.text().data(), static_cast<qsizetype>(fault.text().size()));
    const QString said = QString::fromStdString(fault.statusText());
    QMetaObject::invokeMethod(
        &messenger_,
        [parent, status, text, said] {
            status->showStatus(said);
            core::showUserMessage(
                parent.data(), {core::UserMessage::Kind::Warning, QStringLiteral("error"), text});
        },
        Qt::QueuedConnection);
}

}  // namespace sundrel::acquisition
