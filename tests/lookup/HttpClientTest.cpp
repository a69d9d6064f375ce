/*
 * Drives HttpClient::get against a stub server that replies with answers queued by path, and
 * checks the body, error and cancelled fields of the reply. Most requests go through fetch, which
 * blocks the test until the reply is there. The cancellation test starts its request in a
 * WorkerPool instead, because the cancelling comes from that pool's quit. Answers must be queued
 * before their path is fetched, or the stub replies "not scripted".
 */
#include "platform/HttpClient.h"

#include "HttpStub.h"
#include "platform/WorkerPool.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace qm {
namespace {

using test::HttpStub;

// Runs the request on a thread of its own and waits for it. Capturing the arguments by reference
// holds only because get() on the future returns after the thread has finished with them.
HttpClient::Reply fetch(const QUrl& url, std::chrono::milliseconds timeout = HttpClient::defaultTimeout,
    std::optional<qint64> maxBody = std::nullopt)
{
    return std::async(std::launch::async, [&] { return HttpClient().get(url, timeout, maxBody); }).get();
}

TEST(HttpClientTest, AnswersTheBodyWhateverTheStatus)
{
    HttpStub stub;
    stub.enqueue(QStringLiteral("/a"), HttpStub::Answer { 200, "first" });
    stub.enqueue(QStringLiteral("/a"), HttpStub::Answer { 500, "second" });
    // The redirect leads back to /a, whose two answers are used up by then; the stub repeats the
    // last one, so "second" is expected again.
    stub.enqueue(QStringLiteral("/moved"), HttpStub::Answer { 302, {}, "text/plain", 0, { { "Location", "/a" } } });
    EXPECT_EQ(fetch(QUrl(stub.baseUrl() + QStringLiteral("/a"))).body, QByteArray("first"));
    EXPECT_EQ(fetch(QUrl(stub.baseUrl() + QStringLiteral("/a"))).body, QByteArray("second"));
    EXPECT_EQ(fetch(QUrl(stub.baseUrl() + QStringLiteral("/moved"))).body, QByteArray("second"));
    const auto empty = fetch(QUrl(stub.baseUrl() + QStringLiteral("/unscripted")));
    EXPECT_EQ(empty.body, QByteArray("not scripted"));

    const auto requests = stub.requests();
    // Five requests from four fetches: /a twice, /moved, the /a it redirects to, and /unscripted.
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
    // The answer is held back for 5000 ms against a time-out of 200 ms, so the time-out comes
    // first.
    stub.enqueue(QStringLiteral("/slow"), HttpStub::Answer { 200, "late", "text/plain", 5000 });
    const auto late
        = fetch(QUrl(stub.baseUrl() + QStringLiteral("/slow?password=secret")), std::chrono::milliseconds(200));
    EXPECT_FALSE(late.body);
    EXPECT_FALSE(late.error.isEmpty());
    // The description may be logged or shown, so it must not repeat the query part of the URL.
    EXPECT_FALSE(late.error.contains(QStringLiteral("secret")));

    // Relies on nothing listening on port 1 of this machine, so the connection fails without any
    // stub.
    const auto refused = fetch(QUrl(QStringLiteral("http://127.0.0.1:1/x?password=secret")));
    EXPECT_FALSE(refused.body);
    EXPECT_FALSE(refused.error.isEmpty());
    EXPECT_FALSE(refused.error.contains(QStringLiteral("secret")));

    const auto unsupported = fetch(QUrl(QStringLiteral("ftp://127.0.0.1:1/x")));
    EXPECT_FALSE(unsupported.body);
}

TEST(HttpClientTest, AnswersOverTheLimitAreRefused)
{
    // 1 << 20 is 1048576, the number expected in the error text below; change both together.
    constexpr qint64 limit = 1 << 20;
    const QByteArray fiveMegabytes(5 << 20, 'x');
    HttpStub stub;
    stub.enqueue(QStringLiteral("/announced"), HttpStub::Answer { 200, fiveMegabytes, "text/xml" });
    // No length announced, 2 MB sent and the connection kept open: only a transfer that stops once the
    // limit is passed ends before the time-out.
    HttpStub::Answer endless { 200, QByteArray(2 << 20, 'y'), "text/xml" };
    endless.announceLength = false;
    endless.holdOpen = true;
    stub.enqueue(QStringLiteral("/endless"), endless);
    // Exactly as long as the limit: the limit itself is still accepted, and only a longer answer
    // is refused.
    stub.enqueue(QStringLiteral("/small"), HttpStub::Answer { 200, QByteArray(limit, 'z'), "text/xml" });

    for (const QString& path : { QStringLiteral("/announced"), QStringLiteral("/endless") }) {
        const auto refused = fetch(QUrl(stub.baseUrl() + path), std::chrono::seconds(120), limit);
        EXPECT_FALSE(refused.body) << path.toStdString();
        EXPECT_EQ(refused.error, QStringLiteral("The answer is larger than 1048576 bytes and was refused."))
            << path.toStdString();
        // Stopping a transfer for its size must stay distinct from work being cancelled.
        EXPECT_FALSE(refused.cancelled);
    }
    const auto exact = fetch(QUrl(stub.baseUrl() + QStringLiteral("/small")), HttpClient::defaultTimeout, limit);
    ASSERT_TRUE(exact.body);
    EXPECT_EQ(exact.body->size(), limit);
    // Without a limit the same answer is whole.
    EXPECT_EQ(fetch(QUrl(stub.baseUrl() + QStringLiteral("/announced"))).body, fiveMegabytes);
}

TEST(HttpClientTest, CancelledWorkEndsItsRequest)
{
    HttpStub stub;
    stub.enqueue(QStringLiteral("/never"), HttpStub::Answer { 200, "late", "text/plain", 600000 });
    WorkerPool pool(QStringLiteral("test"), 1, 0, WorkerPool::AtQuit::Drop);
    std::promise<HttpClient::Reply> reply;
    // Calls get directly, not through fetch: the pool's stop token is there for work on the pool's
    // own thread, and fetch would move the request to another.
    pool.start([&] {
        reply.set_value(HttpClient().get(QUrl(stub.baseUrl() + QStringLiteral("/never")), std::chrono::minutes(10)));
    });
    // The request has reached the service and waits for its answer.
    for (int i = 0; i < 600 && stub.requests().isEmpty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The loop allows 600 × 50 ms = 30 s for the request to arrive. Quitting earlier could drop
    // the task before it ran, and the wait for reply below would then never end.
    ASSERT_EQ(stub.requests().size(), 1);
    // Long before the request's own time-out.
    EXPECT_TRUE(pool.quit(std::chrono::milliseconds(0), std::chrono::seconds(60)));
    const HttpClient::Reply cancelled = reply.get_future().get();
    EXPECT_FALSE(cancelled.body);
    EXPECT_TRUE(cancelled.cancelled);
}

} // namespace
} // namespace qm
