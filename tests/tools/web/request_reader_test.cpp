/*
 * Tests the incremental HTTP request reader. Bytes go in through feed, which reports Incomplete
 * until the head and any declared body have arrived, then reports Complete or Failed. After
 * Complete, request() gives the method, the target and the headers. After Failed, failureStatus()
 * gives the HTTP status to answer with. The tests check that splitting the input never changes the
 * result, that each malformed or oversized head maps to its own status, and that a head that never
 * ends fails once it passes kHeaderLimit.
 */
#include "web/request_reader.h"

#include <gtest/gtest.h>

#include <string>

namespace sundrel::web {
namespace {

// Feeds a whole string in one call. The state returned is cumulative: it reflects every byte the
// reader has received so far, not only this call's.
RequestReader::State readAll(RequestReader& reader, const std::string& bytes) {
    return reader.feed(bytes.data(), bytes.size());
}

TEST(RequestReader, AWellFormedGetCompletesEvenByteByByte) {
    const std::string bytes =
        "GET /stretch?line=%E4%BA%AC&from=100 HTTP/1.1\r\nHost: x\r\nAuthorization: Basic "
        "YTpi\r\n\r\n";
    RequestReader whole;
    ASSERT_EQ(readAll(whole, bytes), RequestReader::State::Complete);
    RequestReader trickled;
    // Every byte but the last must leave the reader Incomplete, so the loop stops one short.
    // Logging the index locates a premature Complete or Failed.
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
        ASSERT_EQ(trickled.feed(&bytes[i], 1), RequestReader::State::Incomplete) << i;
    }
    ASSERT_EQ(trickled.feed(&bytes.back(), 1), RequestReader::State::Complete);
    // Both readers must give the same request, even though the trickled one was split inside the
    // percent escapes, the header names and the blank line.
    for (const RequestReader* reader : {&whole, &trickled}) {
        EXPECT_EQ(reader->request().method, "GET");
        EXPECT_EQ(reader->request().target, "/stretch?line=%E4%BA%AC&from=100");
        // The lookup uses the lower-case name, yet it must find the header sent as Authorization.
        EXPECT_EQ(reader->request().header("authorization"), "Basic YTpi");
        EXPECT_EQ(reader->request().header("host"), "x");
    }
}

TEST(RequestReader, ASmallBodyIsReadAndDropped) {
    RequestReader reader;
    // Content-Length is 5 but only 2 body bytes follow the blank line, so the reader waits for
    // more.
    EXPECT_EQ(readAll(reader, "GET / HTTP/1.1\r\nContent-Length: 5\r\n\r\nab"),
              RequestReader::State::Incomplete);
    // 2 + 3 = 5 body bytes completes the request.
    EXPECT_EQ(readAll(reader, "cde"), RequestReader::State::Complete);
}

// What each malformed or oversized request is refused with.
TEST(RequestReader, RefusesWhatItCannotServe) {
    // Exactly kHeaderLimit bytes. Placed in the target or in a header value, they push the whole
    // head past the limit by the surrounding text.
    const std::string big(RequestReader::kHeaderLimit, 'a');
    std::string manyHeaders = "GET / HTTP/1.1\r\n";
    // Using <= makes kHeaderCount + 1 headers, one more than the count allows.
    for (std::size_t i = 0; i <= RequestReader::kHeaderCount; ++i) {
        manyHeaders += "X-" + std::to_string(i) + ": 1\r\n";
    }
    // HTTP/2.0 gets 505 while a non-HTTP protocol gets 400. A Content-Length of 4097 gets 413, but
    // one too long to parse gets 400. Chunked encoding gets 411. POST and DELETE get 405.
    const struct {
        std::string bytes;
        int status;
    } cases[] = {
        {"GARBAGE\r\n\r\n", 400},
        {"GET /\r\n\r\n", 400},
        {"GET  / HTTP/1.1\r\n\r\n", 400},
        {"GET / HTTP/1.1 extra\r\n\r\n", 400},
        {"G(T / HTTP/1.1\r\n\r\n", 400},
        {"GET / FTP/1.1\r\n\r\n", 400},
        {"GET / HTTP/2.0\r\n\r\n", 505},
        {"GET / HTTP/1.1\r\nNo colon here\r\n\r\n", 400},
        {"GET / HTTP/1.1\r\n folded: header\r\n\r\n", 400},
        {"GET / HTTP/1.1\r\nContent-Length: 12x\r\n\r\n", 400},
        {"GET / HTTP/1.1\r\nContent-Length: 4097\r\n\r\n", 413},
        {"GET / HTTP/1.1\r\nContent-Length: 99999999999999999999999\r\n\r\n", 400},
        {"GET / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", 411},
        {"POST / HTTP/1.1\r\nContent-Length: 2\r\n\r\nab", 405},
        {"DELETE /runs/1 HTTP/1.1\r\n\r\n", 405},
        {"GET /" + big + " HTTP/1.1\r\n\r\n", 431},
        {"GET / HTTP/1.1\r\nX: " + big + "\r\n\r\n", 431},
        {manyHeaders + "\r\n", 431},
    };
    for (const auto& c : cases) {
        RequestReader reader;
        // Each case uses a fresh reader so no state carries between cases. The first 60 bytes name
        // the case without printing the long strings.
        EXPECT_EQ(readAll(reader, c.bytes), RequestReader::State::Failed) << c.bytes.substr(0, 60);
        EXPECT_EQ(reader.failureStatus(), c.status) << c.bytes.substr(0, 60);
    }
}

// A head that never ends is refused once it passes the limit, however it
// arrives: the reader never holds more than the limit.
TEST(RequestReader, AnEndlessHeadFailsAtTheLimit) {
    RequestReader reader;
    // The request line alone is accepted. The loop then sends 1000-byte chunks of one header line
    // that never ends.
    EXPECT_EQ(readAll(reader, "GET / HTTP/1.1\r\n"), RequestReader::State::Incomplete);
    const std::string chunk(1000, 'x');
    RequestReader::State state = RequestReader::State::Incomplete;
    std::size_t fed = 0;
    // Ten times the limit bounds the loop in case the reader never fails.
    while (state == RequestReader::State::Incomplete && fed < 10 * RequestReader::kHeaderLimit) {
        state = readAll(reader, chunk);
        fed += chunk.size();
    }
    EXPECT_EQ(state, RequestReader::State::Failed);
    EXPECT_EQ(reader.failureStatus(), 431);
    // With a limit of L, the reader must fail on the chunk that carries it past L, so at most L +
    // 1000 bytes are fed.
    EXPECT_LE(fed, RequestReader::kHeaderLimit + chunk.size());
}

}  // namespace
}  // namespace sundrel::web
