#pragma once

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/mailbox.h"

namespace sundrel::platform {
class WorkQueue;
}

namespace sundrel::web {

class Connection;
class CredentialCheck;
class Site;

// How much a client may ask of the server.
struct ServerLimits {
    // From the first byte to the end of the request's head and body: a
    // client that trickles its request is cut off with 408.
    std::chrono::milliseconds requestTime{5000};
    // The most a connection lives, its page's making included.
    std::chrono::milliseconds connectionTime{120000};
    int workers = 4;            // pages made at once
    int mostConnections = 256;  // open at once; beyond, 503 and closed
};

// The HTTP front of the web view: accepts connections on the thread of its
// event loop and reads each request there within RequestReader's bounds
// and ServerLimits' times, then makes the page on a worker of its own pool
// (a slow page holds one worker, never the reading of other requests) and
// writes the answer back from the event loop's thread. One request per
// connection. With credentials, every request must carry a user's (HTTP
// Basic), checked on the worker.
class WebServer : public QObject {
public:
    WebServer(Site& site, std::shared_ptr<CredentialCheck> credentials, ServerLimits limits,
              QObject* parent = nullptr);
    ~WebServer() override;

    // False, with the reason, when the address cannot be listened on.
    bool listen(const QHostAddress& address, quint16 port, QString& error);
    quint16 port() const { return server_.serverPort(); }

private:
    // A page made on a worker, for the connection that asked for it.
    struct Answer {
        std::uint64_t job = 0;
        std::string bytes;
    };

    void accept();
    void dispatch(Connection* connection);
    void answer(std::uint64_t job, std::string bytes);
    void sendAnswers();

    Site& site_;
    std::shared_ptr<CredentialCheck> credentials_;
    ServerLimits limits_;
    QTcpServer server_;
    int open_ = 0;  // connections open; the event loop's thread only
    // Connections waiting for a worker's page, by job; the event loop's
    // thread only, so no guarded pointer is ever touched by a worker.
    std::unordered_map<std::uint64_t, QPointer<Connection>> waiting_;
    std::uint64_t lastJob_ = 0;
    // Pages made, passed back under a lock of ours: Qt's queue only wakes
    // the event loop's thread (its own locks are invisible to the thread
    // checker).
    platform::Mailbox<Answer> answers_;
    // Last: its workers end first, before what their pages use.
    std::unique_ptr<platform::WorkQueue> workers_;
};

}  // namespace sundrel::web
