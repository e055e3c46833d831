#pragma once
// A fixture whose test suite shares one demo service. Each test gets a fresh
// data folder, the service back at its seed state and the program's
// configuration pointing at it.
#include "base/AppConfig.h"
#include "support/DemoService.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace testsupport {

class DemoBackedTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_service = new DemoService(); }
    static void TearDownTestSuite()
    {
        delete s_service;
        s_service = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(s_service->started()) << s_service->startError().toStdString();
        s_service->reset();
        AppConfig config = appConfig();
        s_service->applyTo(config);
        installAppConfig(config);
    }

    static DemoService& service() { return *s_service; }

    // Bodies of the requests to `path` the service received, oldest first.
    static QStringList requestBodies(const QString& path)
    {
        QStringList out;
        const nlohmann::json journal = s_service->journal();
        for (const auto& r : journal["requests"]) {
            if (QString::fromStdString(r.value("path", "")) == path)
                out << QString::fromStdString(r.value("body", ""));
        }
        return out;
    }

    TempDataDir dir;

private:
    static inline DemoService* s_service = nullptr;
};

} // namespace testsupport
