#pragma once
// The staff at the counter: the program's own controller and windows (the
// views of its composition root, DefaultViewFactory) on the offscreen
// platform, driven by clicks on their controls as a hand gives them, the way
// the end-to-end tests drive them. GUI thread only: the week (SoakWeek) runs
// each step here through its hand-over to this thread.
#include <QPointer>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

class QWidget;
class TFm_POSFake;

namespace testsupport {
class DemoService;
}

class ShopCounter {
public:
    ShopCounter();
    ~ShopCounter();
    ShopCounter(const ShopCounter&) = delete;
    ShopCounter& operator=(const ShopCounter&) = delete;

    // Tablet mode on in setting.ini, the controller made, and the stamp shop
    // 1001 signed in on the real login screen up to the waiting icon. Empty,
    // or what failed.
    QString signIn(const QString& smsCode);
    // The waiting icon's click; true when the stamp screen is then shown.
    bool clickIcon();
    // A keypad key of the stamp screen.
    bool key(int digit);
    // A control of the stamp screen (its member panel's too) by object name.
    bool click(const char* name);
    // Back at the icon: the screen's close cross when it is still shown.
    // True when the icon is shown.
    bool backToIcon();
    bool screenShown() const;
    // The member panel's count ("총 : N") as a number; -1 when it shows none.
    int foundCount() const;
    // The messages shown since the last call.
    QStringList takeMessages();
    // Where reports go: the error manager's address, and the program's own.
    void setReportUrl(const QString& url);
    static QString programReportUrl();
    // Connections the tablet channel opened so far, and when the last one
    // opened (steady clock, nanoseconds).
    int connections() const { return m_connections.load(); }
    long long lastConnectedNs() const { return m_lastConnectedNs.load(); }
    bool tabletOpen() const;
    // Closes the controller as the program's exit does, and frees it.
    void close();

private:
    QWidget* screen() const;

    std::unique_ptr<TFm_POSFake> m_controller;
    std::atomic<int> m_connections { 0 };
    std::atomic<long long> m_lastConnectedNs { 0 };
};
