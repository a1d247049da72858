/*
 * Tests the WebServer end to end over loopback TCP. Each test builds a one-run library and a Site,
 * then starts a server on a free port with a 1.5 s request time and three workers. Clients run on
 * other threads with blocking POSIX sockets, while the test's own thread turns the Qt event loop
 * through serveUntil; the server only makes progress inside that loop. Clients set an atomic flag
 * when they finish, which ends the loop. The tests cover many concurrent clients, a slow client
 * cut off at its deadline, refusals on the wire, and clients that disconnect before their answer.
 */
#include "web/web_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "run_fixtures.h"
#include "runs/run_library.h"
#include "web/site.h"

namespace sundrel::web {
namespace {

using Clock = std::chrono::steady_clock;

// The answer to `request` sent to the server on `port` (empty when the
// connection closed without one); `pause` between the bytes trickles it.
std::string askServer(quint16 port, const std::string& request,
                      std::chrono::milliseconds pause = std::chrono::milliseconds(0)) {
    // The socket is closed on every path. If the connection fails, the answer stays empty.
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    if (::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        if (pause.count() == 0) {
            (void)::send(s, request.data(), request.size(), MSG_NOSIGNAL);
        } else {
            for (const char c : request) {
                // MSG_NOSIGNAL makes a send on a connection the server has closed fail with an
                // error instead of raising SIGPIPE. The loop then stops sending and reads whatever
                // answer was sent.
                if (::send(s, &c, 1, MSG_NOSIGNAL) != 1) {
                    break;
                }
                std::this_thread::sleep_for(pause);
            }
        }
        char buffer[65536];
        // Reads until the server closes the connection (recv returns 0) or an error occurs. The
        // server must close after answering, or this call blocks.
        for (ssize_t got; (got = ::recv(s, buffer, sizeof buffer, 0)) > 0;) {
            answer.append(buffer, static_cast<std::size_t>(got));
        }
    }
    ::close(s);
    return answer;
}

// The status sits at offsets 9 to 11 of "HTTP/1.1 200 ...". Answers of 12 bytes or fewer,
// including empty ones, give 0.
int statusOf(const std::string& answer) {
    return answer.size() > 12 ? std::atoi(answer.substr(9, 3).c_str()) : 0;
}

// A server over a library of one run, its event loop turned by the test's
// thread while clients on other threads ask.
class WebServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        const runs::StoredRun run =
            runs::testing::analysedRun(runs::testing::plan("20261210223000"), folder_.file("rec"));
        location_ = *runs::libraryLocation("", folder_.path().string());
        std::string error;
        auto library = runs::RunLibrary::open(location_, error);
        ASSERT_TRUE(library) << error;
        ASSERT_GT(library->store(run, error), 0) << error;
        SiteSettings settings;
        settings.location = location_;
        settings.plan.limitMm = assessment::defaultAcceptanceSettings().limitMm;
        site_ = std::make_unique<Site>(settings);
        ServerLimits limits;
        // 1.5 s per request is the deadline the trickling test measures against. Three workers
        // serve the twelve concurrent clients.
        limits.requestTime = std::chrono::milliseconds(1500);
        limits.workers = 3;
        // The second argument is passed as null. site_ is declared before server_, so it is
        // destroyed after the server that refers to it.
        server_ = std::make_unique<WebServer>(*site_, nullptr, limits);
        QString listenError;
        // Port 0 lets the system pick a free port, which port() reads back.
        ASSERT_TRUE(server_->listen(QHostAddress::LocalHost, 0, listenError))
            << listenError.toStdString();
    }

    // Turns the event loop until `done` or the time is up.
    void serveUntil(const std::atomic<bool>& done, std::chrono::seconds most) {
        // Events are processed in 10 ms slices, so the loop notices done soon after it is set.
        // `most` ends a test whose clients hang.
        const auto until = Clock::now() + most;
        while (!done && Clock::now() < until) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
    }

    sundrel::testing::ScratchFolder folder_;
    runs::LibraryLocation location_;
    std::unique_ptr<Site> site_;
    std::unique_ptr<WebServer> server_;
};

// Many clients at once are all answered, each by a worker with its own
// connection to the library.
TEST_F(WebServerTest, ManyClientsAtOnceAreAllAnswered) {
    const quint16 port = server_->port();
    std::atomic<int> good{0};
    std::atomic<bool> done{false};
    std::thread clients([&] {
        std::vector<std::thread> each;
        // 12 clients each ask 4 times, alternating between / and /plan: 12 × 4 = 48 answers must
        // be 200.
        for (int k = 0; k < 12; ++k) {
            each.emplace_back([&, k] {
                for (int i = 0; i < 4; ++i) {
                    const char* target = (k + i) % 2 == 0 ? "/" : "/plan";
                    if (statusOf(askServer(port, std::string("GET ") + target +
                                                     " HTTP/1.1\r\nHost: x\r\n\r\n")) == 200) {
                        ++good;
                    }
                }
            });
        }
        for (std::thread& t : each) {
            t.join();
        }
        // Set only after every client thread has joined, so the loop serves until the last answer.
        done = true;
    });
    // The clients thread is joined only after the loop ends, because its requests need the loop
    // running to be answered.
    serveUntil(done, std::chrono::seconds(60));
    clients.join();
    EXPECT_EQ(good.load(), 48);
}

// A client that trickles its request is cut off at the deadline, and
// holds nobody else up meanwhile.
TEST_F(WebServerTest, ATricklingClientIsCutOffAndBlocksNobody) {
    const quint16 port = server_->port();
    std::atomic<bool> done{false};
    std::atomic<int> slowStatus{-1};
    std::atomic<long> slowMs{0};
    std::atomic<int> quickStatus{-1};
    std::atomic<long> quickMs{0};
    std::thread clients([&] {
        std::thread slow([&] {
            const auto start = Clock::now();
            // The request line plus 200 header bytes is 216 bytes, sent one every 50 ms. That
            // takes about 10.8 s, far past the 1.5 s deadline.
            slowStatus = statusOf(askServer(port, "GET / HTTP/1.1\r\n" + std::string(200, 'X'),
                                            std::chrono::milliseconds(50)));
            slowMs =
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        });
        // The quick client starts 200 ms later, while the slow one is still sending.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const auto start = Clock::now();
        quickStatus = statusOf(askServer(port, "GET /site.css HTTP/1.1\r\n\r\n"));
        quickMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        slow.join();
        done = true;
    });
    serveUntil(done, std::chrono::seconds(30));
    clients.join();
    EXPECT_EQ(quickStatus.load(), 200);
    // The quick answer must take less time than the slow client, showing it was not queued behind
    // it.
    EXPECT_LT(quickMs.load(), slowMs.load());
    // 408 means the server sent an answer at the deadline rather than just closing.
    EXPECT_EQ(slowStatus.load(), 408);
    EXPECT_LT(slowMs.load(), 5000) << "cut off near its 1.5 s deadline, not after 10 s of bytes";
}

TEST_F(WebServerTest, OversizeAndMalformedRequestsAreRefusedOnTheWire) {
    const quint16 port = server_->port();
    std::atomic<bool> done{false};
    // A plain vector is enough: it is written only by the client thread and read only after the
    // join.
    std::vector<int> statuses;
    std::thread clients([&] {
        // HEAD is answered with 200 on the wire; the other requests reach the limits and checks of
        // the reader and the target parser.
        for (const std::string& request :
             {"GET / HTTP/1.1\r\nX: " + std::string(20000, 'a') + "\r\n\r\n",
              std::string("GET / HTTP/1.1\r\nContent-Length: 9999\r\n\r\n"),
              std::string("BROKEN\r\n\r\n"), std::string("GET /../etc/passwd HTTP/1.1\r\n\r\n"),
              std::string("HEAD / HTTP/1.1\r\n\r\n")}) {
            statuses.push_back(statusOf(askServer(port, request)));
        }
        done = true;
    });
    serveUntil(done, std::chrono::seconds(30));
    clients.join();
    EXPECT_EQ(statuses, (std::vector<int>{431, 413, 400, 404, 200}));
}

// Clients that hang up as soon as they have asked leave pages being made for
// nobody: their answers are dropped, and the next client is answered.
TEST_F(WebServerTest, ClientsThatLeaveBeforeTheirPageHoldNobodyUp) {
    const quint16 port = server_->port();
    std::atomic<bool> done{false};
    std::atomic<int> lastStatus{0};
    std::thread clients([&] {
        // 30 connections alternate between / and /plan, and each is closed right after sending,
        // without reading.
        for (int k = 0; k < 30; ++k) {
            const int s = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(port);
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
                const std::string request =
                    k % 2 == 0 ? "GET / HTTP/1.1\r\n\r\n" : "GET /plan HTTP/1.1\r\n\r\n";
                (void)::send(s, request.data(), request.size(), MSG_NOSIGNAL);
            }
            ::close(s);
        }
        // A normal client after them must still get 200.
        lastStatus = statusOf(askServer(port, "GET /plan HTTP/1.1\r\n\r\n"));
        done = true;
    });
    serveUntil(done, std::chrono::seconds(30));
    clients.join();
    EXPECT_EQ(lastStatus.load(), 200);
    // The pages made for those who left reach the event loop's thread and go.
    const auto until = Clock::now() + std::chrono::milliseconds(300);
    // The extra 300 ms lets the finished answers for closed connections be dropped before the
    // fixture destroys the server.
    while (Clock::now() < until) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

}  // namespace
}  // namespace sundrel::web
