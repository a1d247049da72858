/*
 * Checks the web layer's HTML escaping and URL encoding and how it parses and classifies listen
 * addresses.
 */
#include <gtest/gtest.h>

#include "web/html_text.h"
#include "web/listen_address.h"

namespace sundrel::web {
namespace {

TEST(HtmlText, EscapesMarkupAndDropsControls) {
    EXPECT_EQ(htmlEscaped("<script>alert('x')</script>&\"京沪\""),
              "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;&amp;&quot;京沪&quot;");
    // The length-7 constructor keeps the embedded NUL; NUL and 0x01 are dropped, while tab and
    // newline stay.
    EXPECT_EQ(htmlEscaped(std::string("a\0b\x01\tc\n", 7)), "ab\tc\n");
    // Each UTF-8 byte is percent-encoded, and a space becomes %20.
    EXPECT_EQ(urlEncoded("京沪 线&x=1"), "%E4%BA%AC%E6%B2%AA%20%E7%BA%BF%26x%3D1");
}

TEST(ListenAddress, TakesAddressesAndPorts) {
    const struct {
        const char* text;
        const char* address;
        quint16 port;
        bool loopback;
    } good[] = {
        {"127.0.0.1", "127.0.0.1", 8080, true}, {"127.0.0.2:9000", "127.0.0.2", 9000, true},
        {"0.0.0.0:80", "0.0.0.0", 80, false},   {"::1", "::1", 8080, true},
        {"[::1]:8443", "::1", 8443, true},      {"192.168.1.20:0", "192.168.1.20", 0, false}};
    for (const auto& c : good) {
        const auto parsed = parseListenAddress(c.text);
        ASSERT_TRUE(parsed) << c.text;
        EXPECT_EQ(parsed->address.toString().toStdString(), c.address) << c.text;
        EXPECT_EQ(parsed->port, c.port) << c.text;
        EXPECT_EQ(isLoopbackOnly(parsed->address), c.loopback) << c.text;
    }
    // Refused: an empty string, hostnames, empty, out-of-range or signed ports, trailing text,
    // unclosed brackets or a port not joined by a colon, too many dotted parts, and a bare port.
    for (const char* text : {"", "localhost", "127.0.0.1:", "127.0.0.1:65536", "127.0.0.1:-1",
                             "127.0.0.1:80x", "[::1", "[::1]8080", "1.2.3.4.5", ":8080"}) {
        EXPECT_FALSE(parseListenAddress(text)) << text;
    }
}

}  // namespace
}  // namespace sundrel::web
