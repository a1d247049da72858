#include "web/web_server.h"

#include <atomic>
#include <functional>

#include <QPointer>
#include <QRunnable>
#include <QTcpSocket>
#include <QTimer>

#include "web/http_response.h"
#include "web/request_reader.h"
#include "web/site.h"
#include "web/user_file.h"

namespace sundrel::web {
namespace {

// A page's work handed to a pooled thread. Qt hands a runnable over under
// its own futex locks, which ThreadSanitizer cannot see; the release store
// once the job is whole and the acquire load before it runs make the
// hand-over one it can.
class HandedOverJob : public QRunnable {
public:
    explicit HandedOverJob(std::function<void()> work) : work_(std::move(work)) {
        setAutoDelete(true);
        handedOver_.store(true, std::memory_order_release);
    }

    void run() override {
        if (handedOver_.load(std::memory_order_acquire)) {
            work_();
        }
    }

private:
    std::function<void()> work_;
    std::atomic<bool> handedOver_{false};
};

}  // namespace

// One client's connection: its socket, the request as read so far and the
// deadlines. Lives on the event loop's thread.
class Connection : public QObject {
public:
    Connection(QTcpSocket* socket, const ServerLimits& limits, QObject* parent)
        : QObject(parent), socket_(socket) {
        socket_->setParent(this);
        requestDeadline_.setSingleShot(true);
        requestDeadline_.start(limits.requestTime);
        lifeDeadline_.setSingleShot(true);
        lifeDeadline_.start(limits.connectionTime);
        connect(&requestDeadline_, &QTimer::timeout, this, [this] { refuse(408); });
        connect(&lifeDeadline_, &QTimer::timeout, socket_, &QTcpSocket::abort);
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
        disconnect(socket_, &QTcpSocket::readyRead, nullptr, nullptr);
    }

    void send(const std::string& bytes) {
        stopReading();
        if (sent_) {
            return;
        }
        sent_ = true;
        socket_->write(bytes.data(), static_cast<qint64>(bytes.size()));
        socket_->disconnectFromHost();  // once the answer is written
    }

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
    : QObject(parent), site_(site), credentials_(std::move(credentials)), limits_(limits) {
    pool_.setMaxThreadCount(std::max(1, limits_.workers));
    pool_.setExpiryTimeout(-1);  // each worker keeps its library connection
    connect(&server_, &QTcpServer::newConnection, this, &WebServer::accept);
}

WebServer::~WebServer() {
    server_.close();
    pool_.waitForDone();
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
        ++open_;
        connect(connection, &QObject::destroyed, this, [this] { --open_; });
        if (open_ > limits_.mostConnections) {
            connection->refuse(503);
            continue;
        }
        connect(socket, &QTcpSocket::readyRead, connection, [this, connection] {
            const QByteArray bytes = connection->socket()->readAll();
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
    QPointer<Connection> guarded(connection);
    HttpRequest request = connection->reader().request();
    pool_.start(new HandedOverJob([this, guarded, request = std::move(request)] {
        std::string bytes;
        const bool head = request.method == "HEAD";
        if (credentials_ && !credentials_->allows(request.header("authorization"))) {
            HttpResponse refused = errorPage(401, "请先登录。");
            refused.headers.emplace_back("WWW-Authenticate",
                                         "Basic realm=\"sundrel\", charset=\"UTF-8\"");
            bytes = serialised(refused, head);
        } else {
            bytes = serialised(site_.answer(request), head);
        }
        // Written from the event loop's thread, if the client is still there.
        QMetaObject::invokeMethod(
            this,
            [guarded, bytes = std::move(bytes)] {
                if (guarded) {
                    guarded->send(bytes);
                }
            },
            Qt::QueuedConnection);
    }));
}

}  // namespace sundrel::web
