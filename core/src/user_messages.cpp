/*
 * Routes user messages either to a single installed sink, kept in a function-local static, or,
 * when none is installed, to a modal QMessageBox chosen by the message's kind. setUserMessageSink
 * replaces the sink for every later call, and an empty function brings the message boxes back.
 * reportStatus and showProgramMessage build a message from a status code or from plain text and go
 * the same way.
 */
#include "core/user_messages.h"

#include <QMessageBox>
#include <cstdio>

namespace sundrel::core {
namespace {

UserMessageSink& sink() {
    static UserMessageSink installed;
    return installed;
}

}  // namespace

void setUserMessageSink(UserMessageSink replacement) {
    sink() = std::move(replacement);
}

UserMessageSink stderrMessageSink() {
    return [](const UserMessage& message) {
        std::fprintf(stderr, "%s: %s\n", qUtf8Printable(message.caption),
                     qUtf8Printable(message.text));
    };
}

void showUserMessage(QWidget* parent, const UserMessage& message) {
    if (sink()) {
        sink()(message);
        return;
    }
    if (message.kind == UserMessage::Kind::Warning) {
        QMessageBox::warning(parent, message.caption, message.text);
    } else {
        QMessageBox::information(parent, message.caption, message.text);
    }
}

// A code whose statusText is empty shows nothing.
void reportStatus(QWidget* parent, recording::StatusCode code, const QString& caption) {
    const auto text = recording::statusText(code);
    if (text.empty()) {
        return;
    }
    showUserMessage(parent, {UserMessage::Kind::Warning, caption,
                             QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))});
}

void showProgramMessage(QWidget* parent, const QString& text) {
    showUserMessage(parent,
                    {UserMessage::Kind::Information, QString::fromUtf8(kProgramName), text});
}

}  // namespace sundrel::core
