#pragma once
// Driving the login screen the way a user does: clicks on its keys and
// buttons, and reading what the demo service and setting.ini saw.
#include "base/AppConfig.h"
#include "base/IniStore.h"
#include "base/LoginInfo.h"
#include "support/DemoBackedTest.h"
#include "support/DemoService.h"
#include "support/TestSupport.h"
#include "support/WidgetInput.h"
#include "ui/LoginScreen.h"
#include "ui/widgets/PictureButton.h"

#include <QApplication>
#include <QByteArray>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStringList>
#include <QTest>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace logintest {

inline void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center()); }

// The screens keep their controls private: a test reaches one by its object
// name. `screen` is a pointer, a smart pointer or a QPointer.
template <class T, class S> T* ctl(const S& screen, const char* name)
{
    return testsupport::child<T>(&*screen, name);
}
template <class S> QLineEdit* edit(const S& screen, const char* name) { return ctl<QLineEdit>(screen, name); }
template <class S> TNimboImgButtom* btn(const S& screen, const char* name)
{
    return ctl<TNimboImgButtom>(screen, name);
}
template <class S> QListWidget* lst(const S& screen, const char* name)
{
    return ctl<QListWidget>(screen, name);
}
template <class S> QLabel* lbl(const S& screen, const char* name) { return ctl<QLabel>(screen, name); }
template <class S> QWidget* wgt(const S& screen, const char* name) { return ctl<QWidget>(screen, name); }
// The keypad's key of `digit` (btn_key0 .. btn_key9).
template <class S> TNimboImgButtom* key(const S& screen, int digit)
{
    return btn(screen, (QByteArrayLiteral("btn_key") + QByteArray::number(digit)).constData());
}

// Clicks the keypad key of every digit in `digits`.
inline void pressKeys(TFm_Login& form, const QString& digits)
{
    for (const QChar c : digits)
        click(key(&form, c.digitValue()));
}

// The record the controller hands a counter screen after an icon click.
inline TCustomerInfo iconRecord()
{
    TCustomerInfo c;
    c.count = QStringLiteral("0");
    c.price = QStringLiteral("0");
    return c;
}

// Shows the window and waits until it is the active one (focus rules need it).
inline bool showActive(QWidget& w)
{
    w.show();
    w.activateWindow();
    QApplication::setActiveWindow(&w);
    return QTest::qWaitForWindowActive(&w);
}

// "METHOD /path?query" of every request the service received, in order.
inline QStringList requestLines(const nlohmann::json& journal)
{
    QStringList out;
    for (const auto& r : journal.value("requests", nlohmann::json::array())) {
        QString line = QString::fromStdString(r.value("method", "")) + QLatin1Char(' ')
            + QString::fromStdString(r.value("path", ""));
        const std::string query = r.value("query", "");
        if (!query.empty())
            line += QLatin1Char('?') + QString::fromStdString(query);
        out << line;
    }
    return out;
}

// A value of setting.ini's section, "<missing>" when the key is absent.
inline QString setting(const QString& key)
{
    const IniStore ini(settingIniPath());
    return ini.readString(kSettingSection, key, QStringLiteral("<missing>"));
}

// The fixture with one demo service per test suite (tests/support).
using testsupport::DemoBackedTest;

} // namespace logintest
