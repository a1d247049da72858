/*
 * Serves HTTP over a QTcpServer. Each accepted socket is wrapped in a Connection with a request
 * deadline and a lifetime deadline, and its bytes go to a RequestReader as they arrive. A complete
 * request is posted to a worker queue, which checks credentials, builds the response and returns
 * the bytes through answers_. sendAnswers, queued onto the event loop's thread, writes each answer
 * to the connection that waiting_ records for its job number.
 */
#include "web/web_server.h"

#include <QTcpSocket>
#include <QTimer>

#include "platform/work_queue.h"
#include "web/http_response.h"
#include "web/request_reader.h"
#include "web/site.h"
#include "web/user_file.h"

namespace sundrel::web {

// One client's connection: its socket, the request as read so far and the
// deadlines. Lives on the event loop's thread.
class Connection : public QObject {
public:
    Connection(QTcpSocket* socket, const ServerLimits& limits, QObject* parent)
        : QObject(parent), socket_(socket) {
        // Reparenting the socket makes the Connection its owner, so deleting the connection
        // deletes the socket.
        socket_->setParent(this);
        requestDeadline_.setSingleShot(true);
        requestDeadline_.start(limits.requestTime);
        lifeDeadline_.setSingleShot(true);
        lifeDeadline_.start(limits.connectionTime);
        // A request still unfinished after requestTime gets a 408 page. The life deadline aborts
        // the socket outright, whatever state it is in.
        connect(&requestDeadline_, &QTimer::timeout, this, [this] { refuse(408); });
        connect(&lifeDeadline_, &QTimer::timeout, socket_, &QTcpSocket::abort);
        // A disconnect, including the one that follows send's disconnectFromHost, deletes the
        // connection. An error deletes it only if the socket is no longer connected.
        connect(socket_, &QTcpSocket::disconnected, this, &QObject::deleteLater);
        connect(socket_, &QTcpSocket::errorOccurred, this, [this] {
            if (socket_->state() != QAbstractSocket::ConnectedState) {
                deleteLater();
            }
        });
    }

    QTcpSocket* socket() const { return socket_; }
    RequestReader& reader() { return reader_; }

    // The request is whole: no more reading, and no more reading deadline.
    void stopReading() {
        requestDeadline_.stop();
        // Removing the readyRead handlers stops further feeds, so bytes that arrive after a
        // complete request are not read.
        disconnect(socket_, &QTcpSocket::readyRead, nullptr, nullptr);
    }

    void send(const std::string& bytes) {
        stopReading();
        // Only the first answer is written. A 408 that fires while a worker's answer is pending,
        // or the other way round, still ends in one response.
        if (sent_) {
            return;
        }
        sent_ = true;
        socket_->write(bytes.data(), static_cast<qint64>(bytes.size()));
        socket_->disconnectFromHost();  // once the answer is written
    }

    // Refusals always carry a body, as for a non-HEAD request.
    void refuse(int status) { send(serialised(errorPage(status, statusWords(status)), false)); }

private:
    QTcpSocket* socket_;
    RequestReader reader_;
    QTimer requestDeadline_;
    QTimer lifeDeadline_;
    bool sent_ = false;
};

WebServer::WebServer(Site& site, std::shared_ptr<CredentialCheck> credentials, ServerLimits limits,
                     QObject* parent)
    : QObject(parent),
      site_(site),
      credentials_(std::move(credentials)),
      limits_(limits),
      // Each worker keeps its library connection while it lives.
      workers_(std::make_unique<platform::WorkQueue>(
          static_cast<std::size_t>(std::max(1, limits_.workers)))) {
    connect(&server_, &QTcpServer::newConnection, this, &WebServer::accept);
}

WebServer::~WebServer() {
    server_.close();
    workers_.reset();  // the pages in hand are made; the rest are dropped
}

bool WebServer::listen(const QHostAddress& address, quint16 port, QString& error) {
    if (!server_.listen(address, port)) {
        error = server_.errorString();
        return false;
    }
    return true;
}

void WebServer::accept() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        auto* connection = new Connection(socket, limits_, this);
        // open_ goes up on construction and down on destruction, so it counts every live
        // Connection, including those being refused.
        ++open_;
        connect(connection, &QObject::destroyed, this, [this] { --open_; });
        // Over the limit the client still gets a 503 page. Its readyRead is never connected, so
        // nothing from it is read.
        if (open_ > limits_.mostConnections) {
            connection->refuse(503);
            continue;
        }
        connect(socket, &QTcpSocket::readyRead, connection, [this, connection] {
            const QByteArray bytes = connection->socket()->readAll();
            // Incomplete waits for the next readyRead; the reader keeps what it has been fed so
            // far.
            switch (connection->reader().feed(bytes.constData(),
                                              static_cast<std::size_t>(bytes.size()))) {
                case RequestReader::State::Incomplete:
                    break;
                case RequestReader::State::Failed:
                    connection->refuse(connection->reader().failureStatus());
                    break;
                case RequestReader::State::Complete:
                    connection->stopReading();
                    dispatch(connection);
                    break;
            }
        });
    }
}

void WebServer::dispatch(Connection* connection) {
    // Job numbers start at 1 and only grow, so each posted request has its own key in waiting_.
    const std::uint64_t job = ++lastJob_;
    waiting_.emplace(job, connection);
    // The request is copied out of the reader before posting, so the worker never touches the
    // reader, which stays on the event loop's thread.
    HttpRequest request = connection->reader().request();
    workers_->post([this, job, request = std::move(request)] {
        const bool head = request.method == "HEAD";
        // This runs on a worker thread. With no CredentialCheck, every request goes straight to
        // the site.
        if (credentials_ && !credentials_->allows(request.header("authorization"))) {
            HttpResponse refused = errorPage(401, "请先登录。");
            refused.headers.emplace_back("WWW-Authenticate",
                                         "Basic realm=\"sundrel\", charset=\"UTF-8\"");
            answer(job, serialised(refused, head));
        } else {
            answer(job, serialised(site_.answer(request), head));
        }
    });
}

void WebServer::answer(std::uint64_t job, std::string bytes) {
    // sendAnswers is queued only when put returns true, and each call drains every answer taken at
    // that moment.
    if (answers_.put({job, std::move(bytes)})) {
        QMetaObject::invokeMethod(this, &WebServer::sendAnswers, Qt::QueuedConnection);
    }
}

// Written from the event loop's thread, to the clients still there.
void WebServer::sendAnswers() {
    for (const Answer& made : answers_.takeAll()) {
        const auto waiting = waiting_.find(made.job);
        if (waiting == waiting_.end()) {
            continue;
        }
        // An entry with a null connection is erased without writing anything.
        if (Connection* connection = waiting->second) {
            connection->send(made.bytes);
        }
        waiting_.erase(waiting);
    }
}

}  // namespace sundrel::web
