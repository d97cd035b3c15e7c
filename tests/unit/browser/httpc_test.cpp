#include "browser/http/httpc.h"

#include "browser/http/form.h"
#include "tests/support/scripted_web_server.h"
#include "tests/support/stepped_clock.h"

#include <gmock/gmock.h>

namespace pvx::ui {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

TEST(Url, IsSplitIntoHostPortAndPath)
{
    const std::pair<std::string, std::string> cases[] = {
        {"/pages/main.xml", "127.0.0.1 80 /pages/main.xml"},
        {"http://10.0.0.5:8080/a.xml", "10.0.0.5 8080 /a.xml"},
        {"10.0.0.5/x", "10.0.0.5 80 /x"},
        {"10.0.0.5:9000", "10.0.0.5 9000 "},
        {"main.xml", "127.0.0.1 80 main.xml"},
        {"host/a.xml?at=12:30", "host 80 /a.xml?at=12:30"},
        {"a.xml?to=sip:b/c", "127.0.0.1 80 a.xml?to=sip:b/c"},
        {"host:65536/a", "refused"},
        {"/" + std::string(126, 'a'), "127.0.0.1 80 /" + std::string(126, 'a')},
        {"/" + std::string(127, 'a'), "refused"},
    };
    for (const auto& [text, expected] : cases) {
        const auto url = httpcParseURL(text);
        EXPECT_EQ(url ? format("%s %d %s", url->host, url->port, url->path) : "refused", expected);
    }
}

TEST(Form, PairFitsWithItsTerminatorOrIsLeftOut)
{
    std::string text = "a=1";
    EXPECT_FALSE(_encode_contents("k", "\xE9 ", text, 10));
    EXPECT_TRUE(_encode_contents("k", "\xE9 ", text, 11));
    EXPECT_EQ(text, "a=1&k=%E9+");
    EXPECT_EQ(url_decode("a%2Fb+c%e9%-1%g0%4"), "a/b c\xE9%-1%g0%4");
}

struct Http : testing::Test {
    Http()
    {
        clock.neighbours = [this] { web.serve(); };
    }

    std::optional<int> request(std::string_view url, http_method method = http_method::get)
    {
        if (!httpcInitRequest(client, method, url) || !httpcSendRequest(client))
            return std::nullopt;
        return httpcGetResponse(client);
    }

    test::stepped_clock clock;
    test::scripted_web_server web;
    httpc client{"localhost", 80};
};

TEST_F(Http, PostGoesOutWithTheFixedHeaders)
{
    httpcSetContentType(client, "text/plain");
    httpcAddHeader(client, "X-Note", "one\r\nline");
    httpcPushVar(client, "a", "1");
    httpcPushVar(client, "a", "second");
    httpcPushVar(client, "big", std::string(250, 'x'));
    httpcPushVar(client, "b", "x/y");
    EXPECT_EQ(request("/form", http_method::post), 404);
    EXPECT_EQ(web.requests().at(0).text,
              "POST /form HTTP/1.0\r\nAccept: */*\r\nAccept-Language: zh-cn\r\n"
              "Content-type: text/plain\r\nContent-Length: 11\r\nHost: localhost\r\n"
              "X-Note: one  line\r\n\r\na=1&b=x%2Fy");
}

TEST_F(Http, GetCarriesTheFormInItsQueryAndTheLogLeavesOutSecrets)
{
    httpcPushVar(client, "key", "a b&c");
    httpcPushVar(client, "pin", "hunter2", secrecy::secret);
    testing::internal::CaptureStderr();
    request("/list.xml?page=2");
    const std::string log = testing::internal::GetCapturedStderr();

    EXPECT_THAT(web.take_requests(), ElementsAre("GET /list.xml?page=2&key=a+b%26c&pin=hunter2"));
    EXPECT_THAT(log, HasSubstr("(GET /list.xml?page=2&key=a+b%26c&pin=*** HTTP/1.0\r\n)"));
}

TEST_F(Http, HeadIsReadAndTheBodyHandedOutInPieces)
{
    const std::string body = std::string(1500, 'a') + "end";
    web.answer("/a", "http/1.1 200 All fine\ncontent-length: 42\r\nContent-Type: text/xml\r\n"
                     "Cookie: s=1; odd; t=2\r\nno colon\r\nServer: x\r\n\r\n" +
                         body);
    ASSERT_EQ(request("/a"), 200);
    EXPECT_EQ(client.response.reason, "All fine");
    EXPECT_EQ(client.response.content_length, 42);
    EXPECT_EQ(client.response.content_type, "text/xml");
    EXPECT_EQ(httpcGetHeader(client, "t"), "2");
    EXPECT_EQ(httpcGetHeader(client, "Server"), "x");
    httpcAddHeaders(client, "A: 1\r\nno colon\r\nB: x: y");
    EXPECT_EQ(httpcGetHeader(client, "A"), "1");
    EXPECT_EQ(httpcGetHeader(client, "B"), "x: y");

    std::string received;
    for (std::string piece; !(piece = httpcReadResponse(client, 40).value()).empty();) {
        EXPECT_LE(piece.size(), 40U);
        received += piece;
    }
    EXPECT_EQ(received, body);
    EXPECT_FALSE(client.connection);
}

TEST_F(Http, HeaderThatJustFillsALineDoesNotEndTheHead)
{
    for (const std::size_t length : {507, 508, 509}) {
        web.answer("/a", format("HTTP/1.0 200 OK\r\nX: %s\r\nServer: x\r\n\r\nbody",
                                std::string(length, 'a')));
        ASSERT_EQ(request("/a"), 200);
        EXPECT_EQ(httpcGetContent(client), "body") << length;
    }
}

TEST_F(Http, FiveRedirectsAreFollowedAndNoMore)
{
    for (int hop = 1; hop <= 6; ++hop)
        web.answer(format("/%d", hop),
                   format("HTTP/1.0 302 Found\r\nLocation: /%d\r\n\r\nold body", hop - 1));
    web.page("/0", "arrived");
    EXPECT_EQ(request("/6"), std::nullopt);
    EXPECT_EQ(request("/5"), 200);
    EXPECT_EQ(httpcRecvResponse(client, 100), "arrived");
}

TEST_F(Http, SilenceEndsTheAnswerAndAHeadWithoutEndFailsIt)
{
    web.answer_without_end("/slow", "HTTP/1.0 200 OK\r\n\r\nsome", "");
    EXPECT_EQ(request("/slow"), 200);
    EXPECT_EQ(httpcRecvResponse(client, 100), "some");
    EXPECT_EQ(clock.elapsed(), 300s);

    web.answer_without_end("/endless", "HTTP/1.0 200 OK\r\n", "A: b\r\n");
    EXPECT_EQ(request("/endless"), std::nullopt);
}

TEST_F(Http, RefusedConnectionCostsASecond)
{
    web.stop();
    EXPECT_EQ(request("/a"), std::nullopt);
    EXPECT_EQ(client.error_text, "Connection refused");
    EXPECT_EQ(clock.elapsed(), 1s);
}

TEST_F(Http, WriteThatTimesOutIsAFailure)
{
    clock.neighbours = nullptr;
    client.headers.push_back({"Big", std::string(16 << 20, 'x')}); // more than the kernel takes
    ASSERT_TRUE(httpcInitRequest(client, http_method::get, "/a"));
    EXPECT_FALSE(httpcSendRequest(client));
    EXPECT_EQ(clock.elapsed(), 2s);
}

} // namespace
} // namespace pvx::ui
