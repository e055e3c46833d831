#pragma once
// One demo service per test program, a fresh data folder per test, the
// program configured for the service and signed in as the stamp shop.
#include "base/AppConfig.h"
#include "base/ErrorManager.h"
#include "base/LoginInfo.h"
#include "base/ReportSender.h"
#include "service/Addresses.h"
#include "support/DemoService.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

class ServiceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!s_service)
            s_service = new testsupport::DemoService();
    }
    static void TearDownTestSuite()
    {
        delete s_service;
        s_service = nullptr;
    }
    static testsupport::DemoService& svc() { return *s_service; }

    void SetUp() override
    {
        ASSERT_TRUE(svc().started()) << svc().startError().toStdString();
        freshStart();
    }

    // A new data folder (empty log), the service's seed state, signed in as
    // the stamp shop.
    void freshStart()
    {
        // An earlier test's reports land in its own folder.
        WaitForReports(kReportWaitMs);
        m_dir.reset();
        m_dir.emplace();
        configure([](AppConfig&) {});
        svc().reset();
        TLoginInfo::Instance().ShopId = QStringLiteral("1001");
        TLoginInfo::Instance().Token = svc().tokenFor(QStringLiteral("1001"));
    }

    // The service's configuration, shortened time-outs, then `change`.
    template <typename Change> void configure(Change change)
    {
        AppConfig config = appConfig();
        svc().applyTo(config);
        config.httpsConnectTimeoutMs = 5000;
        config.httpsIoTimeoutMs = 5000;
        config.reportTimeoutMs = 2000;
        change(config);
        installAppConfig(config);
        TErrorManager::SetSendURL(URL_Log());
    }

    // Reports go out on their own thread: what a test reads of the log and
    // of the service waits for the reports raised so far.
    static constexpr int kReportWaitMs = 30000;
    QStringList log() const
    {
        WaitForReports(kReportWaitMs);
        return m_dir->logMessages();
    }
    QStringList logStartingWith(const QString& prefix) const
    {
        QStringList out;
        for (const QString& line : log())
            if (line.startsWith(prefix))
                out << line;
        return out;
    }

    // Requests the service received on `path`, in order.
    nlohmann::json requestsTo(const QString& path)
    {
        nlohmann::json out = nlohmann::json::array();
        const nlohmann::json journal = svc().journal();
        for (const auto& r : journal["requests"])
            if (r.value("path", std::string()) == path.toStdString())
                out.push_back(r);
        return out;
    }
    nlohmann::json reports()
    {
        WaitForReports(kReportWaitMs);
        return svc().journal()["logs"];
    }

    std::optional<testsupport::TempDataDir> m_dir;

private:
    static inline testsupport::DemoService* s_service = nullptr;
};
