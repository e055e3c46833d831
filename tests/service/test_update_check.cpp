// The update check against a stand-in library with the same C functions.
#include "service/UpdateCheck.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// Every test loads the library at the path baked in by the FAKE_UPDATE_LIBRARY build macro, so
// each TAppUpdate in this file talks to the same file.
QString fakeLibrary() { return QStringLiteral(FAKE_UPDATE_LIBRARY); }

QString takeCalls()
{
    QLibrary lib(fakeLibrary());
    // The exported function returns the calls recorded so far. If it cannot be resolved, the text
    // "<no library>" is returned, so a string comparison fails readably instead of calling through
    // a null pointer.
    auto take = reinterpret_cast<const char* (*)()>(lib.resolve("fake_update_take_calls"));
    return take ? QString::fromUtf8(take()) : QStringLiteral("<no library>");
}

// States are kept in arrival order. allOnGuiThread starts true and is ANDed on each change, so it
// stays true only if every OnChange ran on the application's thread.
struct Outcome {
    QList<TCallbackState> states;
    bool allOnGuiThread = true;
};

// Runs one check and collects what OnChange reports until `expected` came.
Outcome check(TAppUpdate& update, const QString& feed, int expected)
{
    Outcome out;
    // The lambda captures `out` by reference, so it must be disconnected before `out` goes out of
    // scope.
    QObject::connect(&update, &TAppUpdate::OnChange, &update, [&](QObject* sender) {
        EXPECT_EQ(sender, &update);
        out.states << update.OnState();
        out.allOnGuiThread = out.allOnGuiThread && QThread::currentThread() == qApp->thread();
    });
    EXPECT_TRUE(update.init(QStringLiteral("PunchlyPos2"), QStringLiteral("2.0.0.0"), feed));
    update.CheckAndInstall();
    // The wait uses >= so that surplus changes cannot stall it. Any extras instead show up as
    // additional states when the caller compares the list.
    testsupport::waitFor([&] { return out.states.size() >= expected; });
    // Nothing more arrives after the expected outcomes.
    testsupport::waitFor([] { return false; }, 100);
    // Without this, a later check on the same object would also fire this lambda and write into a
    // dead Outcome.
    QObject::disconnect(&update, &TAppUpdate::OnChange, nullptr, nullptr);
    return out;
}

TEST(AppUpdate, ConfiguresTheLibraryInOrder)
{
    TAppUpdate update(fakeLibrary(), nullptr);
    ASSERT_TRUE(update.loaded());
    // Discards what construction recorded, so the comparison below sees only what init caused.
    takeCalls();
    ASSERT_TRUE(update.init(QStringLiteral("PunchlyPos2"), QStringLiteral("2.0.0.0"),
        QStringLiteral("http://127.0.0.1:1/download/update/appcast_PunchlyPos2.xml")));
    // The recorded order puts every setting and all four callbacks before init. A call moved after
    // init would change the string.
    EXPECT_EQ(takeCalls(),
        QStringLiteral("details(Orvane,PunchlyPos2,2.0.0.0);automatic(0);"
                       "url(http://127.0.0.1:1/download/update/appcast_PunchlyPos2.xml);"
                       "found-callback;notfound-callback;error-callback;cancelled-callback;init;"));
}

TEST(AppUpdate, EachOutcomeGivesItsStateAndOneChange)
{
    TAppUpdate update(fakeLibrary(), nullptr);
    struct Case {
        const char* feed;
        QList<TCallbackState> states;
    };
    using S = TCallbackState;
    // The feed path picks which callbacks the library fires. found-then-cancel expects two states,
    // in that order.
    const Case cases[] = {
        { "http://127.0.0.1:1/found", { S::cbFound } },
        { "http://127.0.0.1:1/notfound", { S::cbNotFound } },
        { "http://127.0.0.1:1/error", { S::cbError } },
        { "http://127.0.0.1:1/cancel", { S::cbCancelled } },
        // An offered update the user declines.
        { "http://127.0.0.1:1/found-then-cancel", { S::cbFound, S::cbCancelled } },
    };
    // One object serves every case, so each case also checks that init and a check can be repeated
    // on the same TAppUpdate.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.feed);
        const Outcome out = check(update, QString::fromLatin1(c.feed), c.states.size());
        EXPECT_EQ(out.states, c.states);
        EXPECT_TRUE(out.allOnGuiThread);
    }
}

TEST(AppUpdate, StateNamesForTheLog)
{
    EXPECT_EQ(CallbackStateName(TCallbackState::cbFound), QStringLiteral("cbFound"));
    EXPECT_EQ(CallbackStateName(TCallbackState::cbNotFound), QStringLiteral("cbNotFound"));
    EXPECT_EQ(CallbackStateName(TCallbackState::cbCancelled), QStringLiteral("cbCancelled"));
    EXPECT_EQ(CallbackStateName(TCallbackState::cbError), QStringLiteral("cbError"));
}

TEST(AppUpdate, WithoutTheLibraryNothingIsChecked)
{
    // There are two ways to lack the library: a path that does not load, and the constructor given
    // only one argument.
    for (TAppUpdate* update :
        { new TAppUpdate(QStringLiteral("/nonexistent/WinSparkle"), nullptr), new TAppUpdate(nullptr) }) {
        EXPECT_FALSE(update->loaded());
        EXPECT_FALSE(update->init(QStringLiteral("PunchlyPos2"), QStringLiteral("2.0.0.0"),
            QStringLiteral("http://127.0.0.1:1/found")));
        int changes = 0;
        // The connection has no context object, and changes stays 0 only if CheckAndInstall emits
        // nothing after a failed init.
        QObject::connect(update, &TAppUpdate::OnChange, [&] { ++changes; });
        update->CheckAndInstall();
        testsupport::waitFor([] { return false; }, 100);
        EXPECT_EQ(changes, 0);
        delete update;
    }
}

TEST(AppUpdate, OutcomeAfterTheObjectIsGoneIsDropped)
{
    // The bystander loads the same library but never calls init, so a callback routed to it would
    // be counted.
    TAppUpdate bystander(fakeLibrary(), nullptr);
    int bystanderChanges = 0;
    QObject::connect(&bystander, &TAppUpdate::OnChange, [&] { ++bystanderChanges; });
    auto* update = new TAppUpdate(fakeLibrary(), nullptr);
    ASSERT_TRUE(update->init(QStringLiteral("PunchlyPos2"), QStringLiteral("2.0.0.0"),
        QStringLiteral("http://127.0.0.1:1/notfound")));
    update->CheckAndInstall();
    // The object is deleted right after the check starts, while the library's thread may still
    // deliver the outcome.
    delete update;
    // The library's thread still calls back: the outcome goes nowhere, and
    // not to an object that never configured the library.
    testsupport::waitFor([] { return false; }, 150);
    EXPECT_EQ(bystanderChanges, 0);
}

} // namespace
