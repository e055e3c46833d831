// The demo service's options: the state file kept across runs (also when it
// is unreadable, of wrong types, hand-edited or on a full disk) and the SMS code.
#include "DemoServiceFixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace demotest;
using testsupport::waitFor;

// Both runs share one options list, so both use the same state file in the temporary folder. The
// inner braces end each DemoService before the next one starts, so the second run reads what the
// first run left on disk.
TEST(DemoServiceOptions, StateFileKeepsChangesAcrossRunsAndSmsCodeIsConfigurable)
{
    QTemporaryDir dir;
    const QString state = dir.filePath(QStringLiteral("state.json"));
    const QStringList options
        = { QStringLiteral("--state"), state, QStringLiteral("--sms-code"), QStringLiteral("9876") };
    {
        DemoService first(options);
        ASSERT_TRUE(first.started()) << first.startError().toStdString();
        // smsCode() reports the code given with --sms-code, here 9876.
        EXPECT_EQ(first.smsCode(), QStringLiteral("9876"));
        // The sign-in sends auth code 1234, not the configured 9876, so a result of false shows
        // that 1234 is refused once 9876 is set.
        const json refused = parse(
            first.https(kGet, QStringLiteral("/v2/jauth/shop/auth?phone=01011112222&auth=1234&is_sub=0"))
                .body);
        EXPECT_EQ(refused["result"], false);
        const json memo = { { "member_id", "70001" }, { "memo", "다음 실행에도 남는 메모" } };
        // The memo is added to member 70001 with a token for shop 1001. A result of true means the
        // service took the change, and the second run looks for it after the restart.
        EXPECT_EQ(parse(first
                            .bearer(kPost, QStringLiteral("/shop/add_memo"),
                                first.tokenFor(QStringLiteral("1001")), memo.dump())
                            .body)["result"],
            true);
    }
    {
        DemoService second(options);
        ASSERT_TRUE(second.started());
        const json state = second.control(kGet, QStringLiteral("/control/state"));
        // found stays true once any member with dbid 70001 carries the memo, so the order of
        // members in the state does not matter.
        bool found = false;
        for (const auto& member : state["members"])
            found = found || (member["dbid"] == "70001" && member["memo"] == "다음 실행에도 남는 메모");
        EXPECT_TRUE(found);
    }
    // An unreadable state file is set aside; the service starts from the seed.
    QFile broken(state);
    // Truncate drops the saved state, and the write leaves an unclosed JSON array, so the file no
    // longer parses.
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write("{\"shops\": [");
    broken.close();
    DemoService third(options);
    ASSERT_TRUE(third.started()) << third.startError().toStdString();
    // Exactly one file matching state.json.broken-* must appear. The unparsable file is kept under
    // that pattern, not deleted, and the service still starts.
    EXPECT_EQ(QDir(dir.path()).entryList({ QStringLiteral("state.json.broken-*") }).size(), 1);
    const json seeded = third.control(kGet, QStringLiteral("/control/state"));
    // The first member's memo is the seed's value, not the memo added in the first run, which
    // shows this start came from the seed.
    EXPECT_EQ(seeded["members"][0]["memo"], "라떼는 오트밀크로");
}

TEST(DemoServiceOptions, StateFileOfWrongTypesIsSetAsideAndAFullDiskKeepsIt)
{
    QTemporaryDir dir;
    const QString state = dir.filePath(QStringLiteral("state.json"));
    const QStringList options = { QStringLiteral("--state"), state };
    const json memo = { { "member_id", "70001" }, { "memo", "디스크가 가득 찬 날" } };
    {
        // This run only starts and stops. It leaves a state file written from the seed, which
        // serves as the baseline for the rest of the test.
        DemoService first(options);
        ASSERT_TRUE(first.started()) << first.startError().toStdString();
    }
    QFile file(state);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // saved keeps the exact bytes, so the run with failing writes can be compared byte for byte.
    const QByteArray saved = file.readAll();
    file.close();
    ASSERT_GT(saved.size(), 4096);
    {
        // Every write of the state file fails: the file keeps its content
        // byte for byte and the service goes on answering.
        DemoService full(options, 1024);
        ASSERT_TRUE(full.started()) << full.startError().toStdString();
        const HttpResult reply = full.bearer(
            kPost, QStringLiteral("/shop/add_memo"), full.tokenFor(QStringLiteral("1001")), memo.dump());
        // add_memo still answers result true although no write reaches the disk, so a failed save
        // does not turn into a refused request.
        EXPECT_EQ(parse(reply.body)["result"], true) << reply.body;
        // journal() returning an object shows the service still answers after the failed save.
        EXPECT_TRUE(full.journal().is_object());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), saved);
        file.close();
        // Only state.json is in the folder, so a failed write leaves no temporary or broken-* file
        // behind.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList { QStringLiteral("state.json") });
    }

    // A member whose total is a text: the file is set aside at start, not
    // left to stop the service at the first save for that member.
    json doc = parse(saved.toStdString());
    // Only member 70001 gets the text "many" as totalSave. The document stays valid JSON, so only
    // a check of the field's type can reject it, not the parser.
    for (auto& member : doc["members"]) {
        if (member["dbid"] == "70001")
            member["totalSave"] = "many";
    }
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // dump() writes the edited document compactly. Only its content matters to the service, not
    // the layout of the baseline.
    file.write(QByteArray::fromStdString(doc.dump()));
    file.close();
    DemoService typed(options);
    ASSERT_TRUE(typed.started()) << typed.startError().toStdString();
    // One broken-* file shows that the mistyped file was set aside at start rather than loaded.
    EXPECT_EQ(QDir(dir.path()).entryList({ QStringLiteral("state.json.broken-*") }).size(), 1);
    // The stamp save on shop 1001 follows the start from the seed. Its result and the journal
    // answering afterwards show that the save path works and the service keeps answering.
    const json save
        = { { "type", "phone" }, { "phone", "01012345678" }, { "sex", "girl" }, { "age", "age30" },
              { "level_id", "12" }, { "staff", "" }, { "memo", "" }, { "price", "0" }, { "point", "2" } };
    const HttpResult reply = typed.bearer(
        kPost, QStringLiteral("/api/save"), typed.tokenFor(QStringLiteral("1001")), save.dump());
    EXPECT_EQ(parse(reply.body)["result"], true) << reply.error << reply.body;
    EXPECT_TRUE(typed.journal().is_object());
}

TEST(DemoServiceOptions, AStateFileWithoutOptionalMembersKeepsTheServiceAnswering)
{
    QTemporaryDir dir;
    const QString state = dir.filePath(QStringLiteral("state.json"));
    const QStringList options = { QStringLiteral("--state"), state };
    {
        DemoService first(options);
        ASSERT_TRUE(first.started()) << first.startError().toStdString();
    }
    // Hand-edited: no options, levels without keys, cards without numbers,
    // benefits without names, another shop's options a text.
    QFile file(state);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    json doc = parse(file.readAll().toStdString());
    file.close();
    for (auto& shop : doc["shops"]) {
        if (shop["id"] == "1001") {
            shop.erase("option");
            for (auto& level : shop["levels"])
                level.erase("pk");
            for (auto& card : shop["cards"]) {
                card.erase("cards_id");
                for (auto& benefit : card["benefits"])
                    benefit.erase("name");
            }
        } else if (shop["id"] == "3003") {
            shop["option"] = "직원 없음";
        }
    }
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QByteArray::fromStdString(doc.dump()));
    file.close();

    DemoService edited(options);
    ASSERT_TRUE(edited.started()) << edited.startError().toStdString();
    EXPECT_TRUE(QDir(dir.path()).entryList({ QStringLiteral("state.json.broken-*") }).isEmpty());
    for (const char* shop : { "1001", "3003" }) {
        EXPECT_EQ(
            edited
                .control(kPost, QStringLiteral("/control/savelog"), { { "shop_id", shop }, { "count", 20 } })
                .value("result", false),
            true)
            << shop;
    }
    EXPECT_EQ(edited
                  .control(kPost, QStringLiteral("/control/members"),
                      { { "shop_id", "1001" }, { "count", 8 }, { "suffix", "1357" } })
                  .value("result", false),
        true);

    const QString token = edited.tokenFor(QStringLiteral("1001"));
    const json save = { { "type", "phone" }, { "phone", "01012345678" }, { "level_id", "12" },
        { "staff", "" }, { "memo", "" }, { "price", "0" }, { "point", "2" } };
    const HttpResult saved = edited.bearer(kPost, QStringLiteral("/api/save"), token, save.dump());
    EXPECT_EQ(parse(saved.body)["result"], true) << saved.error << saved.body;
    const json benefits = parse(edited
                                    .bearer(kPost, QStringLiteral("/open/member/card/benefit"), token,
                                        json({ { "shop", "1001" }, { "phone", "01012345678" } }).dump())
                                    .body);
    EXPECT_EQ(benefits["result"], true) << benefits.dump();
    const json info = parse(
        edited.bearer(kGet, QStringLiteral("/member/pos_info?phone=01012345678&id=1001"), token).body);
    EXPECT_EQ(info["result"], true) << info.dump();
    EXPECT_FALSE(info.contains("level_id")) << "no level has the member's key any more";
    const json found
        = parse(edited
                    .bearer(kPost, QStringLiteral("/v2/gql"), token,
                        json({ { "query",
                                 "{shopMemberList(member_Phone_Endswith:\"5678\"){edges{node{phone "
                                 "isBenefit lastCard{count} level}}}}" } })
                            .dump())
                    .body);
    EXPECT_EQ(found["data"]["shopMemberList"]["edges"].size(), 2u) << found.dump();
    EXPECT_TRUE(edited.journal().is_object()) << "the service still answers";
}
