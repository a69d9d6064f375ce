/*
 * Drives CallBook through login, lookup, session renewal and failure, with an HttpStub answering
 * in place of both services. A test chooses the service, sets the stub's handler and then builds a
 * CallBook, in that order, because a book built on a worker thread logs in during construction.
 * One built on the main thread leaves the login to its first lookup, so the expected request
 * counts depend on where it was built. Results are judged by the answer, by the session the book
 * keeps and by the requests and log lines recorded on the way.
 */
#include "lookup/CallBook.h"

#include "HttpStub.h"
#include "TestSupport.h"
#include "platform/Keychain.h"
#include "platform/Settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <thread>
#include <vector>

namespace qm {
namespace {

using test::HttpStub;

const QString qrzPath = QStringLiteral("/xml/1.33/");
const QString hamqthPath = QStringLiteral("/xml.php");
const QString version = QStringLiteral(QUELLMARK_VERSION);

// The record comes before the Session element, which is there even when its content is empty.
// qrz({}, qrzRecord) is thus a valid answer that carries no key.
QByteArray qrz(const QByteArray& session, const QByteArray& record = {})
{
    return "<?xml version=\"1.0\"?>\n<QRZDatabase version=\"1.33\">" + record + "<Session>" + session
        + "</Session></QRZDatabase>";
}

// Here the session comes first and the record follows it, the other way round from qrz().
QByteArray hamqth(const QByteArray& session, const QByteArray& record = {})
{
    return "<?xml version=\"1.0\"?>\n<HamQTH version=\"2.8\"><session>" + session + "</session>" + record + "</HamQTH>";
}

// The values are raw on purpose of the checks: a QRZ lookup has to turn them into "Hiram Percy"
// and "FN31", while the HamQTH nick stays "petr".
const QByteArray qrzRecord = "<Callsign><call>W1AW</call><fname>HIRAM PERCY</fname><grid>fn31pr</grid></Callsign>";
const QByteArray hamqthRecord = "<search><callsign>OK2CQR</callsign><nick>petr</nick><cq>15</cq></search>";

// Runs 'work' on a thread of its own and waits for it: requests never run on the main thread.
template <typename Work> auto onWorker(Work work)
{
    // The explicit launch policy forces a new thread; without it the library may run the work
    // inside get(), on the calling thread. Since get() waits, the work can capture locals by
    // reference, and an exception in it reaches the test.
    return std::async(std::launch::async, std::move(work)).get();
}

// Gives each test its own stub, platform, keychain and log capture. Handlers capture locals of the
// test by reference, so no request may still reach a handler after those locals are gone.
class CallBookTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The environment belongs to the whole process, so TearDown() has to remove both
        // variables, or later tests would be sent to a stub that no longer exists.
        qputenv("QUELLMARK_QRZ_URL", stub.baseUrl().toUtf8());
        // The added slash covers a base address that ends in one: the HamQTH login test still
        // expects the path to be exactly /xml.php.
        qputenv("QUELLMARK_HAMQTH_URL", (stub.baseUrl() + QLatin1Char('/')).toUtf8());
        tp.platform.keychain = &keychain;
        // Two accounts are stored, and the login tests expect the name and password of the second.
        keychain.store(QStringLiteral("earlier"), QStringLiteral("unused"));
        keychain.store(user, password);
    }
    void TearDown() override
    {
        qunsetenv("QUELLMARK_QRZ_URL");
        qunsetenv("QUELLMARK_HAMQTH_URL");
    }

    // The tests use 1 for QRZ and 2 for HamQTH; with 3 a lookup sends nothing.
    void choose(int service) { tp.settings->set(QStringLiteral("Call Book"), service); }
    std::unique_ptr<CallBook> make(std::chrono::milliseconds timeout = HttpClient::defaultTimeout)
    {
        // Construction off the main thread includes the login, so when make() returns the stub has
        // already seen that request and session() or error() shows its outcome.
        return onWorker([&] { return std::make_unique<CallBook>(tp.platform, timeout); });
    }
    std::optional<QVariantMap> lookup(CallBook& book, const QString& call = QStringLiteral("W1AW"))
    {
        return onWorker([&] { return book.lookup(call); });
    }
    bool isLogin(const HttpStub::Request& r) const
    {
        // A login is known by its user name field, which is "username" for QRZ and "u" for HamQTH.
        // A lookup carries a session key and a call sign instead, so handlers can tell the two
        // apart.
        return !r.field(QStringLiteral("username")).isNull()
            || !r.field(QStringLiteral("u"), QStringLiteral("&")).isNull();
    }

    // Both values contain blanks, the field separators of both services and the equals sign, and
    // the password a percent sign as well. Sent without escaping they would break into other
    // fields, and the comparisons in the login tests would fail.
    const QString user = QStringLiteral("W1 AW;&=x");
    const QString password = QStringLiteral("p a;s&s=w%rd");
    test::LogCapture log;
    HttpStub stub;
    test::TestPlatform tp;
    MemoryKeychain keychain;
};

TEST_F(CallBookTest, QrzLogsInWithTheLastAccountAndLooksUp)
{
    choose(1);
    stub.setHandler([&](const HttpStub::Request& r) {
        // The lookup answer brings a different key from the login answer, which makes it visible
        // that a QRZ session is replaced by the key of the latest answer.
        return HttpStub::Answer { 200, isLogin(r) ? qrz("<Key>k1</Key>") : qrz("<Key>k2</Key>", qrzRecord) };
    });
    auto book = make();
    EXPECT_EQ(book->session(), QStringLiteral("k1"));
    const auto answer = lookup(*book);
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer,
        (QVariantMap { { QStringLiteral("Name"), QStringLiteral("Hiram Percy") },
            { QStringLiteral("Grid"), QStringLiteral("FN31") } }));
    EXPECT_EQ(book->session(), QStringLiteral("k2"));

    const auto requests = stub.requests();
    // This has to stop the test on a wrong count, since at() below must not be called past the
    // end.
    ASSERT_EQ(requests.size(), 2);
    const auto& login = requests.at(0);
    EXPECT_EQ(login.path(), qrzPath);
    EXPECT_EQ(login.field(QStringLiteral("username"), QStringLiteral(";")), user);
    EXPECT_EQ(login.field(QStringLiteral("password"), QStringLiteral(";")), password);
    // The raw query is checked because it shows the semicolon as sent, and the agent as the last
    // field.
    EXPECT_TRUE(login.rawQuery().endsWith(";agent=Quellmark" + version.toUtf8())) << login.target.constData();
    const auto& search = requests.at(1);
    // The lookup was sent with k1 from the login; k2 came back with its answer and would serve the
    // next one.
    EXPECT_EQ(search.rawQuery(), QByteArray("s=k1;callsign=W1AW"));
}

TEST_F(CallBookTest, HamqthLogsInAndSendsTheProgramWithEachLookup)
{
    choose(2);
    stub.setHandler([&](const HttpStub::Request& r) {
        // The lookup answer has an empty session element. The HamQTH session s1 is nevertheless
        // kept, whereas a QRZ answer without a key drops the session.
        return HttpStub::Answer { 200, isLogin(r) ? hamqth("<session_id>s1</session_id>") : hamqth({}, hamqthRecord) };
    });
    auto book = make();
    const auto answer = lookup(*book, QStringLiteral("OK2CQR"));
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer,
        (QVariantMap {
            { QStringLiteral("Name"), QStringLiteral("petr") }, { QStringLiteral("CQ"), QStringLiteral("15") } }));
    EXPECT_EQ(book->session(), QStringLiteral("s1"));

    const auto requests = stub.requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests.at(0).path(), hamqthPath);
    EXPECT_EQ(requests.at(0).field(QStringLiteral("u"), QStringLiteral("&")), user);
    EXPECT_EQ(requests.at(0).field(QStringLiteral("p"), QStringLiteral("&")), password);
    // The program name goes with a HamQTH lookup but not with the login.
    EXPECT_TRUE(requests.at(0).field(QStringLiteral("prg"), QStringLiteral("&")).isNull());
    EXPECT_EQ(requests.at(1).rawQuery(), "id=s1&callsign=OK2CQR&prg=Quellmark" + version.toUtf8());
}

TEST_F(CallBookTest, NoServiceOrNoCredentialsSendNothing)
{
    auto unset = make();
    EXPECT_FALSE(lookup(*unset));
    choose(3);
    EXPECT_FALSE(lookup(*unset));

    choose(1);
    MemoryKeychain empty;
    // The keychain is exchanged before the next book is built, so that both its login and its
    // lookup meet the empty store.
    tp.platform.keychain = &empty;
    auto noAccount = make();
    EXPECT_FALSE(lookup(*noAccount));

    // The last account is used; the store refuses its password.
    struct Refusing final : Keychain {
        QStringList accounts() const override { return { QStringLiteral("a"), QStringLiteral("b") }; }
        std::optional<QString> password(const QString& account) const override
        {
            // Account "a" does have a password, so falling back from "b" to it would send a login
            // and break the request check below.
            return account == QLatin1String("a") ? std::optional<QString>(QStringLiteral("x")) : std::nullopt;
        }
        bool store(const QString&, const QString&) override { return false; }
        bool remove(const QString&) override { return false; }
    };
    Refusing refusing;
    tp.platform.keychain = &refusing;
    auto noSecret = make();
    EXPECT_FALSE(lookup(*noSecret));
    // This covers the constructions as well as the lookups of all three books.
    EXPECT_TRUE(stub.requests().isEmpty());
}

TEST_F(CallBookTest, ErrorAnswerLeadsToOneNewLoginAndOneRetry)
{
    choose(1);
    int logins = 0;
    int lookups = 0;
    stub.setHandler([&](const HttpStub::Request& r) {
        if (isLogin(r))
            return HttpStub::Answer { 200, qrz("<Key>login" + QByteArray::number(++logins) + "</Key>") };
        if (++lookups == 1)
            return HttpStub::Answer { 200, qrz("<Error>Session Timeout</Error>") };
        return HttpStub::Answer { 200, qrz("<Key>renewed</Key>", qrzRecord) };
    });
    auto book = make();
    const auto answer = lookup(*book);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->value(QStringLiteral("Name")), QStringLiteral("Hiram Percy"));
    // The key in the retry's answer replaces login2, just as after an ordinary lookup.
    EXPECT_EQ(book->session(), QStringLiteral("renewed"));
    const auto requests = stub.requests();
    // The order is login, refused lookup, second login, retry. The refused lookup carries login1
    // and the retry login2, which proves that the new key was put to use.
    ASSERT_EQ(requests.size(), 4);
    EXPECT_EQ(requests.at(1).field(QStringLiteral("s")), QStringLiteral("login1"));
    EXPECT_EQ(requests.at(3).field(QStringLiteral("s")), QStringLiteral("login2"));
}

TEST_F(CallBookTest, QrzErrorRules)
{
    choose(1);
    // An empty retryAnswer belongs to the cases in which no retry is expected. There the request
    // count is 1, for the lookup alone; otherwise it is 3, for lookup, login and retry.
    struct Case {
        const char* name;
        QByteArray lookupAnswer;
        QByteArray retryAnswer;
        bool answered;
        std::optional<QString> session;
        int requests; // after the construction login
    };
    // A QRZ retry counts only with a usable key: the second case returns a full record but its key
    // is "not found", so the lookup answers none. In the fourth case the text starts with "Not
    // found" but also contains the lower-case phrase, which makes it an ordinary answer without a
    // record. The last two are answered yet leave no session, because they bring no key.
    const Case cases[] = {
        { "retry without a key", qrz("<Error>Invalid session key</Error>"), qrz("<Error>again</Error>"), false,
            std::nullopt, 3 },
        { "retry with a not-found key", qrz("<Error></Error>"), qrz("<Key>not found</Key>", qrzRecord), false,
            std::nullopt, 3 },
        { "capital Not found is an error", qrz("<Error>Not found: W1AW</Error>"), qrz("<Key>k9</Key>", qrzRecord), true,
            QStringLiteral("k9"), 3 },
        { "not found is no error", qrz("<Error>Not found: W1AW not found</Error>"), {}, true, std::nullopt, 1 },
        { "answer without a key", qrz({}, qrzRecord), {}, true, std::nullopt, 1 },
    };
    for (const Case& c : cases) {
        // The counter starts again for each case, so that the first lookup gets lookupAnswer and a
        // later one retryAnswer.
        int lookups = 0;
        stub.setHandler([&](const HttpStub::Request& r) {
            if (isLogin(r))
                return HttpStub::Answer { 200, qrz("<Key>fresh</Key>") };
            return HttpStub::Answer { 200, ++lookups == 1 ? c.lookupAnswer : c.retryAnswer };
        });
        auto book = make();
        // Drops the login made during construction, which the expected counts leave out.
        stub.clearRequests();
        const auto answer = lookup(*book);
        EXPECT_EQ(answer.has_value(), c.answered) << c.name;
        EXPECT_EQ(book->session(), c.session) << c.name;
        EXPECT_EQ(stub.requests().size(), c.requests) << c.name;
    }
}

TEST_F(CallBookTest, WithoutAKeyTheNextLookupLogsInFirst)
{
    choose(1);
    stub.setHandler([&](const HttpStub::Request& r) {
        return HttpStub::Answer { 200, isLogin(r) ? qrz("<Key>k1</Key>") : qrz({}, qrzRecord) };
    });
    auto book = make();
    ASSERT_TRUE(lookup(*book));
    // The lookup succeeded, but its answer had no key, so the session from the login is gone.
    EXPECT_FALSE(book->session());
    stub.clearRequests();
    ASSERT_TRUE(lookup(*book));
    const auto requests = stub.requests();
    // With no session left, the second lookup sends a login and then its own request, and no
    // attempt without a key comes first.
    ASSERT_EQ(requests.size(), 2);
    EXPECT_TRUE(isLogin(requests.at(0)));
}

TEST_F(CallBookTest, HamqthRetryAnswerIsMappedUnconditionally)
{
    choose(2);
    int lookups = 0;
    stub.setHandler([&](const HttpStub::Request& r) {
        if (isLogin(r))
            return HttpStub::Answer { 200, hamqth("<session_id>s" + QByteArray::number(lookups) + "</session_id>") };
        ++lookups;
        return HttpStub::Answer { 200, hamqth("<error>Session does not exist or expired</error>") };
    });
    auto book = make();
    const auto answer = lookup(*book);
    ASSERT_TRUE(answer);
    // Both lookups got an error, yet the result is an empty map and not none. A QRZ retry with an
    // error and no key answers none instead.
    EXPECT_TRUE(answer->isEmpty());
    // The second error starts no further login, so the number of requests per lookup stays
    // bounded.
    EXPECT_EQ(lookups, 2);
    // Index 3 is the retry, after login, lookup and login.
    EXPECT_EQ(stub.requests().at(3).field(QStringLiteral("id"), QStringLiteral("&")), QStringLiteral("s1"));

    // "not found" is an answer, not an error: no retry.
    stub.setHandler([&](const HttpStub::Request& r) {
        return HttpStub::Answer { 200,
            isLogin(r) ? hamqth("<session_id>s</session_id>") : hamqth("<error>Callsign not found</error>") };
    });
    stub.clearRequests();
    const auto none = lookup(*book);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->isEmpty());
    // One request means that neither a login nor a retry was sent: the session from the earlier
    // renewal was still held, although the retry had ended in an error.
    EXPECT_EQ(stub.requests().size(), 1);
}

TEST_F(CallBookTest, LoginErrorTextIsKeptAndLogged)
{
    choose(2);
    stub.setHandler([](const HttpStub::Request&) {
        return HttpStub::Answer { 200, hamqth("<error>Wrong user name or password</error>") };
    });
    // A refused login does not make construction fail; the book exists without a session and holds
    // the error text.
    auto book = make();
    EXPECT_FALSE(book->session());
    EXPECT_EQ(book->error(), QStringLiteral("Wrong user name or password"));
    EXPECT_TRUE(log.contains(QStringLiteral("Wrong user name or password")));
    // Refused credentials: each lookup tries one login and answers none.
    stub.clearRequests();
    EXPECT_FALSE(lookup(*book));
    // The one request is the login. Without a session from it, no lookup follows.
    EXPECT_EQ(stub.requests().size(), 1);

    stub.setHandler([](const HttpStub::Request&) { return HttpStub::Answer { 200, hamqth("<error/>") }; });
    auto silent = make();
    // An error element without text gives no error text, so error() stays unset.
    EXPECT_FALSE(silent->error());
}

TEST_F(CallBookTest, TransportAndParseFailuresAnswerNone)
{
    choose(1);
    stub.setHandler([&](const HttpStub::Request& r) {
        if (isLogin(r))
            return HttpStub::Answer { 200, qrz("<Key>k1</Key>") };
        if (r.field(QStringLiteral("callsign")) == QLatin1String("SLOW"))
            return HttpStub::Answer { 200, qrz({}, qrzRecord), "text/xml", 5000 };
        // The status is 200, so the failure has to come from the text, whose html and body
        // elements are never closed and which is thus no well-formed XML.
        return HttpStub::Answer { 200, "<html><body>Bad gateway", "text/html" };
    });
    auto book = make(std::chrono::milliseconds(300));
    EXPECT_FALSE(lookup(*book, QStringLiteral("SLOW")));
    // The missing first letter lets the check match both "Timeout" and "timeout".
    EXPECT_TRUE(log.contains(QStringLiteral("imeout")) || log.contains(QStringLiteral("timed out")));
    EXPECT_FALSE(lookup(*book, QStringLiteral("W1AW")));
    EXPECT_TRUE(log.contains(QStringLiteral("description: ")));
    EXPECT_TRUE(log.contains(QStringLiteral("info: ")));
    // Neither a timeout nor an unreadable answer says anything about the key, so the session
    // survives both.
    EXPECT_EQ(book->session(), QStringLiteral("k1"));

    // Nobody listening at all.
    qputenv("QUELLMARK_QRZ_URL", "http://127.0.0.1:1");
    EXPECT_FALSE(lookup(*book));
}

TEST_F(CallBookTest, NothingSecretReachesTheLog)
{
    choose(1);
    stub.setHandler([&](const HttpStub::Request& r) {
        if (isLogin(r))
            return HttpStub::Answer { 200, qrz("<Key>secretkey</Key><Error>Password incorrect</Error>") };
        return HttpStub::Answer { 200, QByteArray("not xml at all"), "text/plain" };
    });
    auto book = make();
    EXPECT_FALSE(lookup(*book));
    // The second failure happens in the connection and not in the parser, so the messages of both
    // paths are in the log when it is searched.
    qputenv("QUELLMARK_QRZ_URL", "http://127.0.0.1:1");
    EXPECT_FALSE(lookup(*book));
    const QString all = log.lines().join(QLatin1Char('\n'));
    // This shows that messages were captured at all; with an empty log the checks below would pass
    // without meaning anything.
    EXPECT_TRUE(all.contains(QStringLiteral("Password incorrect")));
    // The password is searched for both as typed and percent-encoded, as it would stand in an
    // address. The path and "username=" reveal an address that was logged in part.
    for (const QString& secret : { password, QString::fromUtf8(QUrl::toPercentEncoding(password)),
             QStringLiteral("secretkey"), QStringLiteral("xml/1.33"), QStringLiteral("username=") })
        EXPECT_FALSE(all.contains(secret)) << secret.toStdString();
}

TEST_F(CallBookTest, OnTheMainThreadTheFirstLookupLogsIn)
{
    choose(1);
    stub.setHandler([&](const HttpStub::Request& r) {
        return HttpStub::Answer { 200, isLogin(r) ? qrz("<Key>k1</Key>") : qrz("<Key>k1</Key>", qrzRecord) };
    });
    CallBook book(tp.platform);
    // Construction here has sent nothing, unlike make(), because the test body itself runs on the
    // main thread.
    EXPECT_TRUE(stub.requests().isEmpty());
    EXPECT_TRUE(lookup(book));
    // The two requests are the postponed login and the lookup.
    EXPECT_EQ(stub.requests().size(), 2);
}

TEST_F(CallBookTest, ConcurrentLookupsShareOneClient)
{
    choose(1);
    stub.setHandler([&](const HttpStub::Request& r) {
        return HttpStub::Answer { 200, isLogin(r) ? qrz("<Key>k</Key>") : qrz("<Key>k</Key>", qrzRecord) };
    });
    auto book = make();
    // Futures from std::async wait in their destructors. As this vector is declared after the
    // book, it is destroyed first, and no thread can outlive the book.
    std::vector<std::future<bool>> results;
    for (int i = 0; i < 8; ++i)
        results.push_back(std::async(std::launch::async, [&] {
            bool all = true;
            for (int j = 0; j < 5; ++j)
                all = all && book->lookup(QStringLiteral("W1AW")).has_value();
            return all;
        }));
    for (auto& result : results)
        EXPECT_TRUE(result.get());
    EXPECT_EQ(book->session(), QStringLiteral("k"));
}

TEST_F(CallBookTest, ConcurrentFirstLookupsShareOneLogin)
{
    choose(1);
    int logins = 0; // the stub's handler runs under its own lock
    stub.setHandler([&](const HttpStub::Request& r) {
        if (isLogin(r)) {
            ++logins;
            // Slow, so that the other lookups come while it is on its way.
            return HttpStub::Answer { 200, qrz("<Key>k1</Key>"), "text/xml", 2000 };
        }
        return HttpStub::Answer { 200, qrz("<Key>k1</Key>", qrzRecord) };
    });
    CallBook book(tp.platform); // on the main thread: the first lookups log in
    std::vector<std::future<std::optional<QVariantMap>>> answers;
    for (int i = 0; i < 8; ++i)
        answers.push_back(std::async(std::launch::async, [&] { return book.lookup(QStringLiteral("W1AW")); }));
    for (auto& answer : answers)
        EXPECT_TRUE(answer.get());
    // Seven of the eight lookups have to wait for the login on its way and take over its key; if
    // each acted on the missing session, there would be up to eight logins.
    EXPECT_EQ(logins, 1);
    // No lookup may have gone out with an empty or different key while the login was pending.
    for (const auto& request : stub.requests())
        EXPECT_TRUE(isLogin(request) || request.field(QStringLiteral("s")) == QLatin1String("k1"));
}

TEST_F(CallBookTest, ARenewalAfterAnErrorIsDoneOnce)
{
    choose(1);
    int logins = 0;
    stub.setHandler([&](const HttpStub::Request& r) {
        if (isLogin(r)) {
            ++logins;
            // The first login is answered at once and gives key1. The second takes 2000 ms, which
            // leaves time for other lookups to be refused with key1 while the renewal is under
            // way.
            return HttpStub::Answer { 200, qrz("<Key>key" + QByteArray::number(logins) + "</Key>"), "text/xml",
                logins == 1 ? 0 : 2000 };
        }
        // The first key has expired.
        if (r.field(QStringLiteral("s")) == QLatin1String("key1"))
            return HttpStub::Answer { 200, qrz("<Error>Session Timeout</Error>") };
        return HttpStub::Answer { 200, qrz("<Key>key2</Key>", qrzRecord) };
    });
    auto book = make();
    ASSERT_EQ(book->session(), QStringLiteral("key1"));
    std::vector<std::future<std::optional<QVariantMap>>> answers;
    for (int i = 0; i < 8; ++i)
        answers.push_back(std::async(std::launch::async, [&] { return book->lookup(QStringLiteral("W1AW")); }));
    for (auto& answer : answers)
        EXPECT_TRUE(answer.get());
    // One login belongs to the construction and one to the renewal. A lookup refused with key1 has
    // to notice that key2 has replaced it and retry with that, not log in again.
    EXPECT_EQ(logins, 2);
    EXPECT_EQ(book->session(), QStringLiteral("key2"));
}

TEST_F(CallBookTest, AnAnswerOverOneMegabyteIsRefusedUnread)
{
    choose(1);
    // 5 << 20 is 5242880 bytes, five times the limit of 1048576. The text is well-formed XML with
    // a key, so just its size can cause the refusal.
    const QByteArray huge
        = qrz("<Key>k1</Key>", "<Callsign><fname>" + QByteArray(5 << 20, 'a') + "</fname></Callsign>");
    stub.setHandler([&](const HttpStub::Request& r) {
        if (isLogin(r))
            return HttpStub::Answer { 200, qrz("<Key>k1</Key>") };
        if (r.field(QStringLiteral("callsign")) == QLatin1String("HUGE"))
            return HttpStub::Answer { 200, huge };
        return HttpStub::Answer { 200, qrz("<Key>k1</Key>", qrzRecord) };
    });
    auto book = make();
    EXPECT_FALSE(lookup(*book, QStringLiteral("HUGE")));
    const QStringList lines = log.lines();
    EXPECT_TRUE(std::any_of(lines.cbegin(), lines.cend(), [](const QString& line) {
        return line.contains(QStringLiteral(" ERROR "))
            && line.endsWith(QStringLiteral(" The answer is larger than 1048576 bytes and was refused."));
    }));
    // An answer that fails to parse leaves a "description: " line, as the test of parse failures
    // shows. Its absence means that the parser was not given this one.
    EXPECT_FALSE(log.contains(QStringLiteral("description: ")));
    // The key still holds, and the next answer is read as ever.
    EXPECT_EQ(book->session(), QStringLiteral("k1"));
    EXPECT_TRUE(lookup(*book));
}

} // namespace
} // namespace qm
