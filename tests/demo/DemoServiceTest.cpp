// The demo service as its clients see it: HTTPS REST and GraphQL, WSS relay,
// the log collector, the update feed and the control interface.
#include "support/DemoService.h"

#include <gtest/gtest.h>

using testsupport::DemoService;
using json = nlohmann::json;

namespace {

json parse(const std::string& text)
{
    return json::parse(text, nullptr, false);
}

} // namespace

TEST(DemoService, StartsAndReportsItsPorts)
{
    DemoService service;
    ASSERT_TRUE(service.started()) << service.startError().toStdString();
    EXPECT_EQ(service.smsCode(), QStringLiteral("1234"));
    EXPECT_TRUE(service.serviceUrl().startsWith(QStringLiteral("https://127.0.0.1:")));
    const auto reply = service.https(QStringLiteral("POST"), QStringLiteral("/shops/login_sms_send"),
                                     R"({"phone":"010-1111-2222"})");
    ASSERT_TRUE(reply.ok) << reply.error;
    EXPECT_EQ(parse(reply.body)["result"], true);
}
