#include "notify/CUpdateCheck.h"

#include "support/LoopbackHttpServer.h"
#include "support/ProcessUntil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <ostream>

TEST(CUpdateCheckRules, LeadingNumberReadsTheDecimalAtTheStartOfTheLine)
{
    const struct
    {
        const char* line;
        double value;
    } cases[] = {
        {"1.0", 1.0},  {"1", 1.0},  {"0.9", 0.9}, {"1.01", 1.01}, {"2.0 beta", 2.0},   {"  \t+3.5x", 3.5}, {"-2", -2.0},
        {"v2.0", 0.0}, {"", 0.0},   {".5", 0.5},  {"5.", 5.0},    {"1e1", 10.0},       {"1E+1z", 10.0},    {"2e", 2.0},
        {"2e-", 2.0},  {"-.", 0.0}, {"inf", 0.0}, {"0x10", 0.0},  {"1e999", HUGE_VAL},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CUpdateCheck::LeadingNumber(c.line), c.value) << '"' << c.line << '"';
}

TEST(CUpdateCheckRules, OnlyANewerVersionWithAPlainWebAddressIsOffered)
{
    const QString address = QStringLiteral("https://quorvel.example/download?v=2");
    const struct
    {
        QByteArray file;
        bool offered;
    } cases[] = {
        {"1.0\nhttps://quorvel.example/download?v=2\n", false},
        {"1\nhttps://quorvel.example/download?v=2", false},
        {"0.9\nhttps://quorvel.example/download?v=2", false},
        {"1.01\nhttps://quorvel.example/download?v=2", true},
        {"2.0 beta\nhttps://quorvel.example/download?v=2\nmore", true},
        {"2.0\r\nhttps://quorvel.example/download?v=2\r\n", true},
        {"v2.0\nhttps://quorvel.example/download?v=2", false},
        {"2.0", false},
        {"2.0\n", false},
        {"2.0\n\nhttps://quorvel.example/", false},
        {"2.0\nfile:///usr/bin/xterm", false},
        {"2.0\n/usr/bin/xterm", false},
        {"2.0\nftp://quorvel.example/x", false},
        {"2.0\nhttp://user:secret@quorvel.example/x", false},
        {"2.0\nhttp:///nohost", false},
        {"2.0\nhttp://quorvel.example/a b", false},
        {"2.0\nhttp://quorvel.example/" + QByteArray(2048, 'a'), false},
    };
    for (const auto& c : cases) {
        const std::optional<QUrl> offered = CUpdateCheck::OfferedAddress(c.file);
        EXPECT_EQ(offered.has_value(), c.offered) << c.file.left(60).toStdString();
        if (offered && c.offered) {
            EXPECT_EQ(offered->toString(), address);
        }
    }
    const QByteArray longest = "2.0\nhttp://q.example/" + QByteArray(2048 - 19, 'a');
    EXPECT_TRUE(CUpdateCheck::OfferedAddress(longest).has_value());
}

namespace {

struct ServerCase
{
    const char* name;
    LoopbackHttpServer::Mode mode;
    QByteArray body;
    int redirects;
    bool offered;
};

void PrintTo(const ServerCase& c, std::ostream* os)
{
    *os << c.name;
}

const QByteArray newer = "2.0\nhttp://quorvel.example/new\n";

const ServerCase serverCases[] = {
    {"Same", LoopbackHttpServer::Mode::Serve, "1.0\nhttp://quorvel.example/new\n", 0, false},
    {"SameWhole", LoopbackHttpServer::Mode::Serve, "1\nhttp://quorvel.example/new\n", 0, false},
    {"Older", LoopbackHttpServer::Mode::Serve, "0.9\nhttp://quorvel.example/new\n", 0, false},
    {"NewerWithWord", LoopbackHttpServer::Mode::Serve, "2.0 beta\nhttp://quorvel.example/new\n", 0, true},
    {"FileAddress", LoopbackHttpServer::Mode::Serve, "2.0\nfile:///usr/bin/xterm\n", 0, false},
    {"Newer", LoopbackHttpServer::Mode::Serve, newer, 0, true},
    {"NewerCrLf", LoopbackHttpServer::Mode::Serve, "1.01\r\nhttp://quorvel.example/new\r\n", 0, true},
    {"NotANumber", LoopbackHttpServer::Mode::Serve, "v2.0\nhttp://quorvel.example/new\n", 0, false},
    {"NoAddress", LoopbackHttpServer::Mode::Serve, "2.0", 0, false},
    {"LocalProgram", LoopbackHttpServer::Mode::Serve, "2.0\n/usr/bin/xterm\n", 0, false},
    {"NotFound", LoopbackHttpServer::Mode::NotFound, newer, 0, false},
    {"Oversized", LoopbackHttpServer::Mode::Serve, newer + QByteArray(65 * 1024, ' '), 0, false},
    {"Endless", LoopbackHttpServer::Mode::Endless, {}, 0, false},
    {"ThreeRedirects", LoopbackHttpServer::Mode::Serve, newer, 3, true},
    {"FourRedirects", LoopbackHttpServer::Mode::Serve, newer, 4, false},
};

class UpdateCheckOverLoopback : public ::testing::TestWithParam<ServerCase>
{
protected:
    void SetUp() override
    {
        // A version file of the user's own in the current folder must survive every check.
        ASSERT_TRUE(folder.isValid());
        previous = QDir::currentPath();
        QDir::setCurrent(folder.path());
        QFile own(QStringLiteral("Zephalindor_version.txt"));
        ASSERT_TRUE(own.open(QIODevice::WriteOnly));
        own.write("the user's own");
    }
    void TearDown() override
    {
        EXPECT_EQ(QDir::current().entryList(QDir::Files), QStringList{QStringLiteral("Zephalindor_version.txt")});
        QFile own(QStringLiteral("Zephalindor_version.txt"));
        EXPECT_TRUE(own.open(QIODevice::ReadOnly));
        EXPECT_EQ(own.readAll(), QByteArray("the user's own"));
        QDir::setCurrent(previous);
    }

    // Runs one check against `endpoint` to its end; answers what it offered.
    std::optional<QUrl> Check(const QUrl& endpoint, const CUpdateCheck::Limits& limits = {})
    {
        std::optional<QUrl> offered;
        bool finished = false;
        CUpdateCheck check(
            endpoint, [&](const QUrl& address) { offered = address; }, nullptr, limits);
        QObject::connect(&check, &CUpdateCheck::Finished, [&] { finished = true; });
        EXPECT_TRUE(ProcessUntil([&] { return finished; }));
        return offered;
    }

    QTemporaryDir folder;
    QString previous;
    LoopbackHttpServer server;
};

} // namespace

TEST_P(UpdateCheckOverLoopback, OffersOnlyWhatItShould)
{
    server.mode = GetParam().mode;
    server.body = GetParam().body;
    server.redirects = GetParam().redirects;
    const std::optional<QUrl> offered = Check(server.Url());
    EXPECT_EQ(offered.has_value(), GetParam().offered);
    if (offered) {
        EXPECT_EQ(*offered, QUrl(QStringLiteral("http://quorvel.example/new")));
    }
    EXPECT_GE(server.requests, 1);
}

INSTANTIATE_TEST_SUITE_P(Answers, UpdateCheckOverLoopback, ::testing::ValuesIn(serverCases),
                         [](const ::testing::TestParamInfo<ServerCase>& info) { return info.param.name; });

TEST_F(UpdateCheckOverLoopback, RefusedOrReservedAddressesFailSilently)
{
    EXPECT_FALSE(Check(LoopbackHttpServer::RefusingUrl()));
    EXPECT_FALSE(Check(QUrl(QStringLiteral("http://update.quorvel.invalid/Zephalindor_version.txt"))));
    EXPECT_FALSE(Check(QUrl(QStringLiteral("file:///etc/hostname"))));
    EXPECT_FALSE(Check(QUrl()));
}

TEST_F(UpdateCheckOverLoopback, AStalledServerRunsOutOfTime)
{
    server.mode = LoopbackHttpServer::Mode::Stall;
    CUpdateCheck::Limits quick;
    quick.timeout = std::chrono::milliseconds(200);
    EXPECT_FALSE(Check(server.Url(), quick));
    EXPECT_TRUE(ProcessUntil([&] { return server.closed == 1; }));
}

// The editor closing while the server stalls: the check lets go at once and offers nothing.
TEST_F(UpdateCheckOverLoopback, AbandonedCheckClosesTheConnectionAndOffersNothing)
{
    server.mode = LoopbackHttpServer::Mode::Stall;
    bool offered = false;
    auto check = std::make_unique<CUpdateCheck>(server.Url(), [&](const QUrl&) { offered = true; });
    ASSERT_TRUE(ProcessUntil([&] { return server.requests == 1; }));
    check.reset();
    EXPECT_TRUE(ProcessUntil([&] { return server.closed == 1; }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(offered);
}

TEST(CUpdateCheckRules, DefaultEndpointIsTheReservedName)
{
    EXPECT_TRUE(CUpdateCheck::DefaultEndpoint().host().endsWith(QStringLiteral(".invalid")));
    EXPECT_EQ(CUpdateCheck::DefaultEndpoint().path(), QStringLiteral("/Zephalindor_version.txt"));
}
