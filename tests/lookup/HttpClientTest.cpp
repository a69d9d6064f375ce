#include "platform/HttpClient.h"

#include "HttpStub.h"

#include <gtest/gtest.h>

#include <future>

namespace qm {
namespace {

using test::HttpStub;

HttpClient::Reply fetch(const QUrl& url, std::chrono::milliseconds timeout = HttpClient::defaultTimeout)
{
    return std::async(std::launch::async, [&] { return HttpClient().get(url, timeout); }).get();
}

TEST(HttpClientTest, AnswersTheBodyWhateverTheStatus)
{
    HttpStub stub;
    stub.enqueue(QStringLiteral("/a"), HttpStub::Answer { 200, "first" });
    stub.enqueue(QStringLiteral("/a"), HttpStub::Answer { 500, "second" });
    stub.enqueue(QStringLiteral("/moved"), HttpStub::Answer { 302, {}, "text/plain", 0, { { "Location", "/a" } } });
    EXPECT_EQ(fetch(QUrl(stub.baseUrl() + QStringLiteral("/a"))).body, QByteArray("first"));
    EXPECT_EQ(fetch(QUrl(stub.baseUrl() + QStringLiteral("/a"))).body, QByteArray("second"));
    EXPECT_EQ(fetch(QUrl(stub.baseUrl() + QStringLiteral("/moved"))).body, QByteArray("second"));
    const auto empty = fetch(QUrl(stub.baseUrl() + QStringLiteral("/unscripted")));
    EXPECT_EQ(empty.body, QByteArray("not scripted"));

    const auto requests = stub.requests();
    ASSERT_EQ(requests.size(), 5);
    EXPECT_EQ(requests.at(0).method, QByteArray("GET"));
    bool noCache = false;
    for (const auto& [name, value] : requests.at(0).headers)
        noCache = noCache || (name == "cache-control" && value == "no-cache");
    EXPECT_TRUE(noCache);
}

TEST(HttpClientTest, TransportFailuresGiveNoBodyAndADescription)
{
    HttpStub stub;
    stub.enqueue(QStringLiteral("/slow"), HttpStub::Answer { 200, "late", "text/plain", 5000 });
    const auto late
        = fetch(QUrl(stub.baseUrl() + QStringLiteral("/slow?password=secret")), std::chrono::milliseconds(200));
    EXPECT_FALSE(late.body);
    EXPECT_FALSE(late.error.isEmpty());
    EXPECT_FALSE(late.error.contains(QStringLiteral("secret")));

    const auto refused = fetch(QUrl(QStringLiteral("http://127.0.0.1:1/x?password=secret")));
    EXPECT_FALSE(refused.body);
    EXPECT_FALSE(refused.error.isEmpty());
    EXPECT_FALSE(refused.error.contains(QStringLiteral("secret")));

    const auto unsupported = fetch(QUrl(QStringLiteral("ftp://127.0.0.1:1/x")));
    EXPECT_FALSE(unsupported.body);
}

} // namespace
} // namespace qm
