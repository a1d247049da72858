#pragma once

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QThreadPool>
#include <atomic>
#include <chrono>
#include <memory>

namespace sundrel::web {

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
    void accept();
    void dispatch(class Connection* connection);

    Site& site_;
    std::shared_ptr<CredentialCheck> credentials_;
    ServerLimits limits_;
    QTcpServer server_;
    QThreadPool pool_;
    int open_ = 0;  // connections open; the event loop's thread only
};

}  // namespace sundrel::web
