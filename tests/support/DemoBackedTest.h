#pragma once
// A fixture whose test suite shares one demo service. Each test gets a fresh
// data folder, the service back at its seed state and the program's
// configuration pointing at it.
#include "core/AppConfig.h"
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

    TempDataDir dir;

private:
    static inline DemoService* s_service = nullptr;
};

} // namespace testsupport
