// The background member lookup against the demo service.
#include "ServiceTestEnv.h"

#include "service/MemberLookup.h"
#include "service/Transport.h"

#include <QCursor>
#include <QGuiApplication>
#include <QThread>

using testsupport::waitFor;

namespace {

// Collects what the OnFinish handler saw. finishes counts the calls. onGuiThread starts true and
// is AND-ed on each call, so one call off the receiver's thread leaves it false. values holds the
// six texts read from the sender on the latest call.
struct Results {
    int finishes = 0;
    bool onGuiThread = true;
    QStringList values; // age, sex, level id, name, point, stamp
};

// Reads the six accessors in the order that the values comment on Results gives. Tests compare the
// result with a six-element list, and an empty string in a slot means that accessor returned empty
// text.
QStringList resultsOf(const TMemberInfo& m)
{
    return { m.MemberAge(), m.MemberSex(), m.MemberLevelID(), m.MemberLevelName(), m.MemberLevelPoint(),
        m.MemberLevelStamp() };
}

} // namespace

// Fixture whose one addition is lookUp. Every test here goes through it except OwnerGone, which
// builds its own lookup so it can destroy the receiving object while the reply is still on its
// way.
class MemberLookup : public ServiceTest {
protected:
    // Runs one lookup the way a counter screen does and waits for the worker to end.
    Results lookUp(const QString& phone, bool endInHandler = true)
    {
        // r and receiver outlive every handler call. lookUp returns only after the finish and
        // after the object has expired, and receiver's destruction at return ends the connection.
        Results r;
        QObject receiver;
        // A weak_ptr, so the test itself holds no ownership. Once the inner block closes,
        // expired() shows when whatever keeps the lookup alive has let it go.
        std::weak_ptr<TMemberInfo> watch;
        {
            // Create hands back a shared_ptr, which converts to the weak_ptr above. It is the
            // test's only strong reference, and it is dropped at the closing brace.
            auto info = TMemberInfo::Create();
            watch = info;
            info->SetShopId(QStringLiteral("1001"));
            info->SetMemberPhone(phone);
            // receiver is the connection's context object, so Qt runs the lambda in receiver's
            // thread. That is the thread that onGuiThread compares against.
            QObject::connect(
                info.get(), &TMemberInfo::OnFinish, &receiver, [&, endInHandler](TMemberInfo* sender) {
                    ++r.finishes;
                    // AND-ed rather than assigned, so a single off-thread call cannot be hidden by
                    // a later on-thread one.
                    r.onGuiThread = r.onGuiThread && QThread::currentThread() == receiver.thread();
                    r.values = resultsOf(*sender);
                    // When endInHandler is false, nothing calls EndThread. The second lookup in
                    // SeedMembers shows that the object still ends and expires without it.
                    if (endInHandler)
                        sender->EndThread();
                });
            info->StartThread();
            info->StartThread(); // a second start runs no second lookup
            // Waits up to 15000 ms for at least one finish. Callers then check that the count is
            // exactly one, and that is how the double StartThread above is proven harmless.
            EXPECT_TRUE(waitFor([&] { return r.finishes > 0; }, 15000));
        }
        // The object lives until its worker has ended, then goes.
        EXPECT_TRUE(waitFor([&] { return watch.expired(); }, 15000));
        // Returned by value after the object has gone, so no late handler can write into it.
        return r;
    }
};

// The 100,000 opening brackets and 100,000 closing brackets form one array nested 100,000 deep.
// The lookup must stop at the parser's depth limit (the log text names 64): one finish, six empty
// values, one err line and no message shown.
TEST_F(MemberLookup, AReplyNestedFarTooDeepEndsTheLookupWithOneLogLine)
{
    // An "age" some 100,000 levels deep would overflow the stack once turned into text.
    const QString deep = QString(100000, QLatin1Char('[')) + QString(100000, QLatin1Char(']'));
    // Fault for pos_info: answer status 200 with this body. The count of 1 limits it to one
    // request, as the count of 2 in the QuerySend test covers both of that test's attempts.
    svc().fault(QStringLiteral("/member/pos_info"), QStringLiteral("status"), 1, 200,
        QStringLiteral("{\"result\":true,\"age\":") + deep + QStringLiteral(",\"sex\":\"boy\"}"));
    const Results r = lookUp(QStringLiteral("01012345678"));
    EXPECT_EQ(r.finishes, 1);
    // A failed parse leaves every field empty, including age and sex, although this reply also
    // carries a sex value.
    EXPECT_EQ(r.values, (QStringList { "", "", "", "", "", "" }));
    const QStringList errors = logStartingWith(QStringLiteral("[TMemberInfo.GetMemberInfo] err : "));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].endsWith(QStringLiteral("nested more than 64 levels deep")));
    // A malformed reply is only logged; nothing goes through the presenter.
    EXPECT_TRUE(testsupport::presenter().messages().isEmpty());
}

TEST_F(MemberLookup, SeedMembersWithAndWithoutLevel)
{
    // The request runs on the worker: the GUI thread's pointer is left alone.
    QGuiApplication::setOverrideCursor(QCursor(Qt::CrossCursor));
    const Results vip = lookUp(QStringLiteral("01012345678"));
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::CrossCursor);
    QGuiApplication::restoreOverrideCursor();
    EXPECT_EQ(vip.finishes, 1);
    EXPECT_TRUE(vip.onGuiThread);
    // A seeded member with a level: level id 12, level name VIP, and point and stamp both 2.
    EXPECT_EQ(vip.values, (QStringList { "age30", "girl", "12", "VIP", "2", "2" }));

    // endInHandler is false here, so this lookup ends without EndThread being called from the
    // handler.
    const Results plain = lookUp(QStringLiteral("01098765678"), false);
    EXPECT_EQ(plain.finishes, 1);
    // A seeded member without a level: age and sex are filled, and the four level fields stay
    // empty.
    EXPECT_EQ(plain.values, (QStringList { "age20", "boy", "", "", "", "" }));
    // Two requests in all, one per lookUp, although each lookUp called StartThread twice.
    EXPECT_EQ(requestsTo(QStringLiteral("/member/pos_info")).size(), 2u);
    EXPECT_TRUE(testsupport::presenter().messages().isEmpty());
    const nlohmann::json sent = requestsTo(QStringLiteral("/member/pos_info"));
    // The query carries the phone first, then the shop id set through SetShopId, under the name
    // id.
    EXPECT_EQ(sent[0]["query"], "phone=01012345678&id=1001");
}

// One fault-injected reply per row, each with a fresh start, so log and presenter counts belong to
// that row alone.
TEST_F(MemberLookup, ReplyShapes)
{
    const struct {
        const char* what;
        const char* reply;
        QStringList expected;
        // Whether exactly one err line is expected; otherwise none is expected.
        bool errLine;
    } cases[] = {
        { "level 5",
            R"({"result":true,"age":"age40","sex":"boy","level_id":"9","level_name":"골드","level_percent":5})",
            { "age40", "boy", "9", "골드", "5", "5" }, false },
        { "fractional level",
            R"({"RESULT":"true","Age":"age50","Sex":"girl","Level_Id":9,"level_name":"실버","level_percent":2.5})",
            { "age50", "girl", "9", "실버", "2.5", "2" }, false },
        { "refused", R"({"result":false,"msg":"회원 정보가 없습니다."})", { "", "", "", "", "", "" }, false },
        { "percent not a number",
            R"({"result":true,"age":"age40","sex":"boy","level_id":"9","level_name":"x","level_percent":"5"})",
            { "", "", "", "", "", "" }, true },
        { "sex missing", R"({"result":true,"age":"age40"})", { "", "", "", "", "", "" }, true },
        { "not JSON", R"({"result":)", { "", "", "", "", "", "" }, true },
    };
    for (const auto& c : cases) {
        // Clears the log, the presenter and the service's record before each row.
        freshStart();
        svc().fault(
            QStringLiteral("/member/pos_info"), QStringLiteral("status"), 1, 200, QString::fromUtf8(c.reply));
        const Results r = lookUp(QStringLiteral("01012345678"));
        EXPECT_EQ(r.finishes, 1) << c.what;
        EXPECT_EQ(r.values, c.expected) << c.what;
        EXPECT_EQ(
            logStartingWith(QStringLiteral("[TMemberInfo.GetMemberInfo] err : ")).size(), c.errLine ? 1 : 0)
            << c.what;
        // No reply shape, refused or malformed, shows a message to the user.
        EXPECT_TRUE(testsupport::presenter().messages().isEmpty()) << c.what;
    }
}

TEST_F(MemberLookup, NoReplyShowsOneMessageThenFinishesEmpty)
{
    // Status 500 with no body, for one request.
    svc().fault(QStringLiteral("/member/pos_info"), QStringLiteral("status"), 1, 500);
    const Results r = lookUp(QStringLiteral("01012345678"));
    // Exactly one message, kNetworkErrorMessage, shown through the presenter.
    EXPECT_EQ(testsupport::presenter().messages(), QStringList { kNetworkErrorMessage });
    EXPECT_EQ(r.finishes, 1);
    EXPECT_EQ(r.values, (QStringList { "", "", "", "", "", "" }));
    // The message came before the notification.
    const QStringList lines = log();
    // Compares positions in the log: the [MsgBox] line for that message must come before the
    // FOnFinish line that RunThread writes.
    EXPECT_LT(lines.indexOf(QStringLiteral("[MsgBox] ") + kNetworkErrorMessage),
        lines.indexOf(QStringLiteral("[TMemberInfo.RunThread] FOnFinish")));
    // The finish is announced once, not once for the failure and once for the end.
    EXPECT_EQ(lines.filter(QStringLiteral("[TMemberInfo.RunThread] FOnFinish")).size(), 1);
}

TEST_F(MemberLookup, OwnerGoneDuringTheLookupIsNeverNotified)
{
    // Long enough that the reply cannot arrive before the screen is gone.
    svc().fault(QStringLiteral("/member/pos_info"), QStringLiteral("delay"), 1, 200, {}, 2000);
    int finishes = 0;
    std::weak_ptr<TMemberInfo> watch;
    {
        // The screen is the connection's context object. When Qt destroys it, the connection goes
        // too, and this is what keeps finishes at zero.
        auto screen = std::make_unique<QObject>();
        auto info = TMemberInfo::Create();
        watch = info;
        info->SetShopId(QStringLiteral("1001"));
        info->SetMemberPhone(QStringLiteral("01012345678"));
        QObject::connect(info.get(), &TMemberInfo::OnFinish, screen.get(), [&](TMemberInfo*) { ++finishes; });
        info->StartThread();
        // Waits until the request has reached the service, so the screen is destroyed while the
        // reply is pending rather than before anything was sent.
        ASSERT_TRUE(waitFor([&] { return !requestsTo(QStringLiteral("/member/pos_info")).empty(); }, 10000));
        screen.reset(); // the screen goes while the reply is on its way
    }
    // The lookup still ends and releases itself, even though no handler called EndThread.
    ASSERT_TRUE(waitFor([&] { return watch.expired(); }, 15000));
    EXPECT_EQ(finishes, 0);
    // RunThread still logs its FOnFinish line once; the notification simply has no receiver left.
    EXPECT_EQ(log().filter(QStringLiteral("[TMemberInfo.RunThread] FOnFinish")).size(), 1);
}
