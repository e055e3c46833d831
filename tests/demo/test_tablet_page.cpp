// The demo service's customer-tablet page in headless chromium, with the
// program's real tablet client on the shop side of the relay.
#include "support/DemoBackedTest.h"
#include "support/TabletLink.h"
#include "tablet/TabletDataModule.h"
#include "tablet/TabletMessages.h"

#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

using testsupport::waitFor;

class TabletPage : public testsupport::DemoBackedTest { };

TEST_F(TabletPage, ASaveTypedOnThePageReachesTheProgramAndTheAnswersShowOnThePage)
{
    // The browser side is optional on a developer's machine, as the second
    // monitor is: without it the test is skipped, not failed.
    if (!QFileInfo::exists(QStringLiteral("/usr/bin/chromedriver")))
        GTEST_SKIP() << "/usr/bin/chromedriver is missing (Debian's chromium-driver)";
    QProcess probe;
    probe.start(
        QStringLiteral("/usr/bin/python3"), { QStringLiteral("-c"), QStringLiteral("import selenium") });
    if (!probe.waitForFinished(30000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        GTEST_SKIP() << "/usr/bin/python3 cannot import selenium (Debian's python3-selenium)";

    testsupport::TabletLink link(service(), QStringLiteral("1001"));
    ASSERT_TRUE(link.open());
    QStringList received;
    DM()->ScWSClient->setOnMessage(
        [&](const QByteArray& data, TScWSClient::MessageKind) { received << QString::fromUtf8(data); });

    QProcess browser;
    browser.setProcessChannelMode(QProcess::MergedChannels);
    // Debian's interpreter: python3-selenium is installed for it.
    browser.start(QStringLiteral("/usr/bin/python3"),
        { QStringLiteral(PUNCHLY_TABLET_PAGE_SCRIPT),
            service().logUrl() + QStringLiteral("/tablet/?shop=1001"),
            QStringLiteral(PUNCHLY_TABLET_PAGE_SHOT) });
    QByteArray output;
    auto printed = [&](const char* line) {
        output += browser.readAll();
        return output.contains(line);
    };

    // The customer's save request arrives as the service relays it.
    ASSERT_TRUE(
        waitFor([&] { return !received.isEmpty() || browser.state() == QProcess::NotRunning; }, 60000))
        << output.constData();
    ASSERT_EQ(received.value(0),
        QStringLiteral(R"({"cmd":"save","type":"member_send","phone":"01012345678","count":"2"})"))
        << (output + browser.readAll()).constData();

    // The program's answer shows on the page, then the program hands the
    // number entry over; the customer saves it and the page says so.
    WSS_Save_OK(QStringLiteral("01012345678"), QStringLiteral("2"));
    ASSERT_TRUE(waitFor([&] { return printed("answer: "); }, 30000)) << output.constData();
    EXPECT_TRUE(output.contains("answer: 적립 완료 되었습니다. (2개)")) << output.constData();
    WSS_Temp_Save(QStringLiteral("3"));
    ASSERT_TRUE(waitFor([&] { return received.size() >= 2; }, 30000)) << output.constData();
    EXPECT_EQ(received.value(1), QStringLiteral(R"({"cmd":"temp_finish","type":"member_send"})"));
    ASSERT_TRUE(waitFor([&] { return browser.state() == QProcess::NotRunning; }, 30000));
    output += browser.readAll();
    EXPECT_EQ(browser.exitCode(), 0) << output.constData();
    EXPECT_TRUE(output.contains("handover saved: 적립 완료 되었습니다.")) << output.constData();
    EXPECT_TRUE(
        output.contains("handover: 매장에서 번호 입력을 요청했습니다. 번호를 입력하면 3개가 적립됩니다."))
        << output.constData();

    // The service saved the 3 stamps for the number typed on the page (the
    // member held 3).
    const nlohmann::json state = service().control(QStringLiteral("GET"), QStringLiteral("/control/state"));
    int stamps = -1;
    for (const auto& member : state["members"]) {
        if (member["shop"] == "1001" && member["phone"] == "01098765678")
            stamps = member["cards"][0]["count"].get<int>();
    }
    EXPECT_EQ(stamps, 6);
}
