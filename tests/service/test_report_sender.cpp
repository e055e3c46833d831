// Reports to the log service.
#include "ServiceTestEnv.h"

#include "base/ReportSender.h"
#include "base/SystemInfo.h"

#include <QTcpServer>

namespace {

nlohmann::json pair(const char* name, const QString& value)
{
    return nlohmann::json::array({ name, value.toStdString() });
}

} // namespace

TEST(ReportForm, ValuesPercentEncodedFromUtf8NamesAsTheyAre)
{
    EXPECT_EQ(EncodeReportForm({ QStringLiteral("class=PunchlyPos2"), QStringLiteral("msg=a b\r\n한&=%+"),
                  QStringLiteral("shop_id="), QStringLiteral("x=y=z") }),
        QByteArray("class=PunchlyPos2&msg=a%20b%0D%0A%ED%95%9C%26%3D%25%2B&shop_id=&x=y%3Dz"));
}

class Reports : public ServiceTest { };

TEST_F(Reports, FieldsInOrderAndAMultiLineMessageAsOneValue)
{
    const QString msg = QStringLiteral("첫 줄\r\n둘째 줄 & 100% = \"끝\"");
    SendLog(QStringLiteral("1001"), QStringLiteral("Exception"), msg, QStringLiteral("info"));
    SendLog(QString(), QStringLiteral("Reconnect"), QStringLiteral("x"), QStringLiteral("err"));

    const nlohmann::json logs = reports();
    ASSERT_EQ(logs.size(), 2u);
    const nlohmann::json expected = nlohmann::json::array({
        pair("class", QStringLiteral("PunchlyPos2")),
        pair("mode", QStringLiteral("info")),
        pair("shop_id", QStringLiteral("1001")),
        pair("winos", GetOSProductName()),
        pair("appver", QStringLiteral("2.0.0.0")),
        pair("method", QStringLiteral("Exception")),
        pair("msg", msg),
    });
    EXPECT_EQ(logs[0]["fields"], expected);
    EXPECT_EQ(logs[1]["fields"][2], pair("shop_id", QString())); // nothing signed in yet
    EXPECT_EQ(logs[1]["fields"][1], pair("mode", QStringLiteral("err")));
    // The log line carries the message as it is, line break included.
    EXPECT_TRUE(log().join(QStringLiteral("\r\n")).contains(QStringLiteral("[SendLog] ") + msg));
    EXPECT_EQ(logStartingWith(QStringLiteral("[SendLog] ")).size(), 2);
    EXPECT_TRUE(logStartingWith(QStringLiteral("[SendError LogList]")).isEmpty());
}

TEST_F(Reports, UnreachableOrSilentLogServiceCostsTheTimeOutsAndLeavesTwoLines)
{
    // Nobody listens on the port of a server that was just closed.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    TErrorManager::SetSendURL(QStringLiteral("http://127.0.0.1:%1/api/log").arg(port));
    SendLog(
        QStringLiteral("1001"), QStringLiteral("Exception"), QStringLiteral("one"), QStringLiteral("info"));
    EXPECT_EQ(logStartingWith(QStringLiteral("[SendError LogList] Exception : ")).size(), 1);
    EXPECT_EQ(logStartingWith(QStringLiteral("[SendLog] one")).size(), 1);

    // A log service that never answers: ended by the read time-out.
    configure([](AppConfig& c) { c.reportTimeoutMs = 600; });
    svc().fault(QStringLiteral("/api/log"), QStringLiteral("hang"), 1, 500, {}, 30000);
    SendLog(
        QStringLiteral("1001"), QStringLiteral("Exception"), QStringLiteral("two"), QStringLiteral("info"));
    const QStringList errs = logStartingWith(QStringLiteral("[SendError LogList] Exception : "));
    ASSERT_EQ(errs.size(), 2);
    // Ended by the read time-out, not by the service letting go after 30 s.
    EXPECT_TRUE(errs[1].contains(QStringLiteral("timed out: nothing sent or received for 600 ms")))
        << errs[1].toStdString();
    EXPECT_EQ(logStartingWith(QStringLiteral("[SendLog] two")).size(), 1);
    // The order: the failure first, then the report line.
    EXPECT_EQ(log().last(), QStringLiteral("[SendLog] two"));
}

TEST_F(Reports, ErrorStatusOfTheLogServiceIsAFailure)
{
    svc().fault(QStringLiteral("/api/log"), QStringLiteral("status"), 1, 502);
    SendLog(
        QStringLiteral("1001"), QStringLiteral("Exception"), QStringLiteral("three"), QStringLiteral("info"));
    const QStringList errs = logStartingWith(QStringLiteral("[SendError LogList] Exception : "));
    ASSERT_EQ(errs.size(), 1);
    EXPECT_TRUE(errs[0].contains(QStringLiteral("502")));
}
