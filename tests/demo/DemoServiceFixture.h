#pragma once
// The fixture of the demo service's contract tests: a service started for
// each test, tokens of the stamp and the point shop, and short ways to call
// the bearer endpoints and GraphQL.
#include "DemoClients.h"

#include <gtest/gtest.h>

namespace demotest {

using testsupport::DemoService;
using testsupport::HttpResult;

// A token whose header names its algorithm with a number: {"alg":1}.
inline const QString kNumericAlgToken = QStringLiteral("eyJhbGciOjF9.e30.AAAA");

inline json parse(const std::string& text) { return json::parse(text, nullptr, false); }

inline json claimsOf(const std::string& token)
{
    const QList<QByteArray> parts = QByteArray::fromStdString(token).split('.');
    if (parts.size() != 3)
        return nullptr;
    return parse(QByteArray::fromBase64(parts[1], QByteArray::Base64UrlEncoding).toStdString());
}

class DemoServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(service.started()) << service.startError().toStdString();
        stampToken = service.tokenFor(QStringLiteral("1001"));
        pointToken = service.tokenFor(QStringLiteral("2002"));
        ASSERT_FALSE(stampToken.isEmpty());
    }

    json call(const QString& path, const QString& token, const json& body)
    {
        const HttpResult reply = service.bearer(kPost, path, token, body.dump());
        EXPECT_TRUE(reply.ok) << reply.error;
        EXPECT_EQ(reply.status, 200) << path.toStdString() << " " << reply.body;
        return parse(reply.body);
    }

    json gql(const QString& token, const std::string& document)
    {
        return call(QStringLiteral("/v2/gql"), token, { { "query", document } });
    }

    json members(const QString& token, const std::string& ending)
    {
        return gql(token,
            "{shopMemberList(member_Phone_Endswith:\"" + ending
                + "\"){edges{node{memberAuth member{dbid no}phone isBenefit "
                  "lastCard{count card{count}}totalSave memo level}}}}");
    }

    std::string balance(const QString& token, const QString& shopId, const std::string& phone)
    {
        const json reply = call(QStringLiteral("/member/card/current"), token,
            { { "id", shopId.toStdString() }, { "member_phone", phone } });
        return reply.value("current2", std::string("?"));
    }

    DemoService service;
    QString stampToken;
    QString pointToken;
};

} // namespace demotest
