#pragma once
// One signed-in run of the program for the latency benchmark: the real
// controller with the program's own view factory, signed in on the real
// login screen against the demo service, and the clicks a hand gives.
#include "FrameProbe.h"

#include "support/DemoService.h"
#include "support/TestSupport.h"
#include "ui/PosController.h"

#include <memory>

class TFm_CounterShop;

namespace latency {

class Session {
public:
    // Signs in as the shop of `ownerPhone` (digits after "010") in a fresh
    // data folder.
    Session(testsupport::DemoService& service, const QString& ownerPhone);
    ~Session();
    bool ok() const { return m_ok; }

    TFm_POSFake& controller() { return *m_controller; }
    QWidget* icon();
    // The counter screen of the shop (null before its first opening).
    TFm_CounterShop* screen();
    // Deletes the counter screen, so that the next icon click makes it anew.
    void dropScreen();
    // From the icon to the counter screen, untimed (the icon is made visible first).
    TFm_CounterShop* open();
    // The counter screen back to the icon through its close cross, untimed.
    void close();

private:
    std::unique_ptr<testsupport::TempDataDir> m_dir;
    std::unique_ptr<TFm_POSFake> m_controller;
    bool m_ok = false;
};

// Presses `w` (at `at`, its centre by default), lets the press be painted,
// then releases: the time of the release, when the click begins to count.
Nanos clickFrom(QWidget* w, QPoint at = QPoint(-1, -1));
// An untimed click, with the events it leaves processed.
void click(QWidget* w);
// The child of `parent` named `name`.
template <class T> T* named(QObject* parent, const char* name)
{
    return parent ? parent->findChild<T*>(QString::fromLatin1(name)) : nullptr;
}
// Clicks the keypad keys of `digits` on `screen`, untimed.
void pressKeys(QWidget* screen, const QString& digits);

} // namespace latency
