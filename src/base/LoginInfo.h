#pragma once
// The process-wide login record and the settings of setting.ini.
#include <QString>
#include <QStringList>

class TLoginInfo {
public:
    // Creates the record (reset with LoginInfoClear) when it does not exist.
    static void UseLoginInfo();
    // Resets every field; the three lists end up present and empty.
    static void LoginInfoClear();
    // The record, created on first use.
    static TLoginInfo& Instance();

    bool Login = false;
    QString LoginID;
    QString LoginPhone;
    QString LoginSmsPw;
    QString Token;
    QString ShopId;
    QString AuthCode;
    bool PointShop = false;
    double Percent = 0;
    bool PointCeil = false;
    bool AutoLogin = false;
    bool Admin = false;
    QStringList OptionList;
    QStringList StaffList;
    QStringList LevelList; // key + "#PUNCH#" + name + "#PUNCH#" + percent
    bool OP_AutoStart = false;
    bool OP_IconTop = false;
    bool OP_PopupOpen = false;
    bool OP_DualMonitor = false;
    bool OP_Tablet = false;

private:
    TLoginInfo() = default;
};

// Shorthand for TLoginInfo::Instance().
inline TLoginInfo& LoginInfo() { return TLoginInfo::Instance(); }

// The section of setting.ini.
inline const QString kSettingSection = QStringLiteral("PunchlyPos2");
// The start-with-the-system entry's name.
inline const QString kRunValueName = QStringLiteral("PunchlyPos2");

class IniStore;

// One key of setting.ini's section: how it is spelled on disk (keys match
// without regard to case, so "icontop" and "iconTop" are one key), what it
// reads as when missing or unreadable, and the login-record field it feeds.
// Every read and write of the section goes through these entries; a new key
// is one more line in settingkeys below.
struct SettingKey {
    enum class Kind { Text, Flag, Float, Integer };
    const char* name;
    Kind kind;
    double fallback = 0; // flags: 0 or 1; texts read empty
    QString TLoginInfo::*text = nullptr;
    bool TLoginInfo::*flag = nullptr;
    double TLoginInfo::*number = nullptr;
    // Stored numbers outside [lowest, highest] (or not finite) read as the fallback.
    double lowest = -1e300;
    double highest = 1e300;
    // A fallback that depends on the system (nullptr: `fallback`).
    bool (*flagFallback)() = nullptr;

    QString key() const { return QString::fromLatin1(name); }
};

// Whether the start-with-the-system entry is set: the default of "autostart".
bool AutoRunFallback();

namespace settingkeys {
using K = SettingKey::Kind;
// clang-format off
inline constexpr SettingKey Token       { "Token",       K::Text,    0, &TLoginInfo::Token };
inline constexpr SettingKey LoginID     { "LoginID",     K::Text,    0, &TLoginInfo::LoginID };
inline constexpr SettingKey LoginPhone  { "LoginPhone",  K::Text,    0, &TLoginInfo::LoginPhone };
inline constexpr SettingKey LoginSmsPw  { "LoginSmsPw",  K::Text,    0, &TLoginInfo::LoginSmsPw };
inline constexpr SettingKey ShopId      { "ShopId",      K::Text,    0, &TLoginInfo::ShopId };
inline constexpr SettingKey AuthCode    { "AuthCode",    K::Text,    0, &TLoginInfo::AuthCode };
inline constexpr SettingKey PointShop   { "PointShop",   K::Flag,    0, nullptr, &TLoginInfo::PointShop };
inline constexpr SettingKey Percent     { "Percent",     K::Float,   0, nullptr, nullptr, &TLoginInfo::Percent, 0, 100 };
inline constexpr SettingKey PointCeil   { "PointCeil",   K::Flag,    0, nullptr, &TLoginInfo::PointCeil };
inline constexpr SettingKey AutoLogin   { "AutoLogin",   K::Flag,    0, nullptr, &TLoginInfo::AutoLogin };
// The same key as the settings dialog spells it; the dialog ticks its box
// when the key is missing (it only is before the first sign-in).
inline constexpr SettingKey AutoLoginDialog { "autologin", K::Flag,  1, nullptr, &TLoginInfo::AutoLogin };
inline constexpr SettingKey Admin       { "Admin",       K::Flag,    1, nullptr, &TLoginInfo::Admin };
inline constexpr SettingKey AutoStart   { "autostart",   K::Flag,    0, nullptr, &TLoginInfo::OP_AutoStart, nullptr, -1e300, 1e300, &AutoRunFallback };
// Read as "icontop" at sign-in: the same key.
inline constexpr SettingKey IconTop     { "iconTop",     K::Flag,    1, nullptr, &TLoginInfo::OP_IconTop };
inline constexpr SettingKey PopupOpen   { "popupopen",   K::Flag,    0, nullptr, &TLoginInfo::OP_PopupOpen };
inline constexpr SettingKey DualMonitor { "dualmonitor", K::Flag,    0, nullptr, &TLoginInfo::OP_DualMonitor };
inline constexpr SettingKey Tablet      { "tablet",      K::Flag,    0, nullptr, &TLoginInfo::OP_Tablet };
// The last notice the shop chose not to see again (no login-record field).
inline constexpr SettingKey Notice      { "Notice",      K::Integer };
// clang-format on
} // namespace settingkeys

// Reads of one key through its table entry (missing or unreadable: the fallback).
QString readSetting(const IniStore& ini, const SettingKey& key);
bool readSettingFlag(const IniStore& ini, const SettingKey& key);
double readSettingNumber(const IniStore& ini, const SettingKey& key);
// The key's value into its login-record field, and back.
void readSettingInto(const IniStore& ini, const SettingKey& key, TLoginInfo& info);
void writeSettingFrom(IniStore& ini, const SettingKey& key, const TLoginInfo& info);
void writeSettingFlag(IniStore& ini, const SettingKey& key, bool value);

// Single values of setting.ini; failures are logged ("[iniWriteStr] err : ...")
// and swallowed.
void iniWriteStr(const QString& section, const QString& key, const QString& value);
void iniWriteInt(const QString& section, const QString& key, int value);
int iniReadInt(const QString& section, const QString& key);

// The renewed access token, written alone; a failure is logged as
// iniWriteStr's. The only other write of the token is WriteSignIn's.
void StoreToken(const QString& token);

// Group reads and writes of setting.ini. Each opens the file once. On failure
// they return false with `error` set; values read before the failure stay.

// The stored sign-in, read at start into the record.
bool ReadStoredSignIn(TLoginInfo& info, QString* error);
// The five options read at sign-in ("autostart" defaults to the run entry).
bool ReadSignInOptions(TLoginInfo& info, QString* error);
// The sign-in write: Token, LoginPhone, LoginSmsPw, ShopId, PointShop,
// Percent, PointCeil, AutoLogin, Admin.
bool WriteSignIn(const TLoginInfo& info, QString* error);

// What the settings dialog shows and saves.
struct DialogSettings {
    bool autoStart = false;
    bool iconTop = true;
    bool popupOpen = false;
    bool autoLogin = true;
    bool dualMonitor = false;
    bool tablet = false;
};
bool ReadDialogSettings(DialogSettings* out, QString* error);
// Writes the six keys and copies them into the record.
bool WriteDialogSettings(const DialogSettings& values, TLoginInfo& info, QString* error);
