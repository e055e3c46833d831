/*
 * Keeps the single sign-in record and moves it to and from the settings file. TLoginInfo::Instance
 * makes the record, cleared, on first use. Each read or write opens settingIniPath() afresh
 * through IniStore, so every call sees the file as it is on disk. Writers change only the keys
 * they name and then save, and finish passes a load or save failure back as error text. Sign-in
 * and the settings dialog share readOptions, so both read the five options with the same defaults.
 */
#include "LoginInfo.h"

#include "AppConfig.h"
#include "IniStore.h"
#include "diagnostics/ErrorManager.h"
#include "diagnostics/Vendrix_Lib.h"

#include <memory>

namespace {
// Made by UseLoginInfo and never reset afterwards.
std::unique_ptr<TLoginInfo> g_loginInfo;

// A file that failed to load is never saved over; `error` may be null.
bool finish(IniStore& ini, QString* error)
{
    if (!ini.loaded() || !ini.save()) {
        if (error)
            *error = ini.error();
        return false;
    }
    return true;
}

// The five options that sign-in and the settings dialog both read, with the
// same defaults.
struct StoredOptions {
    bool autoStart;
    bool iconTop;
    bool popupOpen;
    bool dualMonitor;
    bool tablet;
};

// A missing autostart key follows whether the start-with-the-system value is already set.
StoredOptions readOptions(const IniStore& ini)
{
    const QString& s = kSettingSection;
    return { ini.readBool(s, QStringLiteral("autostart"), IsAutoRunSet(kRunValueName)),
        ini.readBool(s, QStringLiteral("icontop"), true), ini.readBool(s, QStringLiteral("popupopen"), false),
        ini.readBool(s, QStringLiteral("dualmonitor"), false),
        ini.readBool(s, QStringLiteral("tablet"), false) };
}

// The same load check as finish, without saving.
bool readable(const IniStore& ini, QString* error)
{
    if (!ini.loaded()) {
        if (error)
            *error = ini.error();
        return false;
    }
    return true;
}
} // namespace

// Later calls do nothing, so the record is never cleared again here.
void TLoginInfo::UseLoginInfo()
{
    if (g_loginInfo)
        return;
    g_loginInfo.reset(new TLoginInfo());
    LoginInfoClear();
}

void TLoginInfo::LoginInfoClear()
{
    // Does nothing before UseLoginInfo has made the record.
    if (!g_loginInfo)
        return;
    TLoginInfo& r = *g_loginInfo;
    r.Login = false;
    r.LoginID.clear();
    r.LoginPhone.clear();
    r.ShopId.clear();
    r.AuthCode.clear();
    r.Token.clear();
    r.PointShop = false;
    r.Percent = 0;
    r.PointCeil = r.AutoLogin = r.Admin = false;
    r.OP_AutoStart = r.OP_IconTop = r.OP_PopupOpen = r.OP_DualMonitor = r.OP_Tablet = false;
    r.OptionList.clear();
    r.StaffList.clear();
    r.LevelList.clear();
}

TLoginInfo& TLoginInfo::Instance()
{
    UseLoginInfo();
    return *g_loginInfo;
}

// Each call opens, writes and saves the file on its own; a failure is only logged.
void iniWriteStr(const QString& section, const QString& key, const QString& value)
{
    IniStore ini(settingIniPath());
    ini.writeString(section, key, value);
    QString err;
    if (!finish(ini, &err))
        WriteLog(QStringLiteral("[iniWriteStr] err : ") + err);
}

void iniWriteInt(const QString& section, const QString& key, int value)
{
    IniStore ini(settingIniPath());
    ini.writeInteger(section, key, value);
    QString err;
    if (!finish(ini, &err))
        WriteLog(QStringLiteral("[iniWriteInt] err : ") + err);
}

// An unreadable file and a missing key both give 0.
int iniReadInt(const QString& section, const QString& key)
{
    IniStore ini(settingIniPath());
    if (!ini.loaded()) {
        WriteLog(QStringLiteral("[iniReadInt] err : ") + ini.error());
        return 0;
    }
    return ini.readInteger(section, key, 0);
}

// `info` is changed only when the file loads.
bool ReadStoredSignIn(TLoginInfo& info, QString* error)
{
    const IniStore ini(settingIniPath());
    if (!readable(ini, error))
        return false;
    const QString& s = kSettingSection;
    info.Token = ini.readString(s, QStringLiteral("Token"), QString());
    info.LoginID = ini.readString(s, QStringLiteral("LoginID"), QString());
    info.LoginPhone = ini.readString(s, QStringLiteral("LoginPhone"), QString());
    info.LoginSmsPw = ini.readString(s, QStringLiteral("LoginSmsPw"), QString());
    info.ShopId = ini.readString(s, QStringLiteral("ShopId"), QString());
    info.AuthCode = ini.readString(s, QStringLiteral("AuthCode"), QString());
    info.PointShop = ini.readBool(s, QStringLiteral("PointShop"), false);
    info.Percent = ini.readFloat(s, QStringLiteral("Percent"), 0);
    info.PointCeil = ini.readBool(s, QStringLiteral("PointCeil"), false);
    info.AutoLogin = ini.readBool(s, QStringLiteral("AutoLogin"), false);
    // Admin is true when the key is missing, unlike the other flags.
    info.Admin = ini.readBool(s, QStringLiteral("Admin"), true);
    return true;
}

bool ReadSignInOptions(TLoginInfo& info, QString* error)
{
    const IniStore ini(settingIniPath());
    if (!readable(ini, error))
        return false;
    const StoredOptions o = readOptions(ini);
    info.OP_AutoStart = o.autoStart;
    info.OP_IconTop = o.iconTop;
    info.OP_PopupOpen = o.popupOpen;
    info.OP_DualMonitor = o.dualMonitor;
    info.OP_Tablet = o.tablet;
    return true;
}

// Only the nine keys below are written; LoginID and AuthCode keep the values stored in the file.
bool WriteSignIn(const TLoginInfo& info, QString* error)
{
    IniStore ini(settingIniPath());
    const QString& s = kSettingSection;
    ini.writeString(s, QStringLiteral("Token"), info.Token);
    ini.writeString(s, QStringLiteral("LoginPhone"), info.LoginPhone);
    ini.writeString(s, QStringLiteral("LoginSmsPw"), info.LoginSmsPw);
    ini.writeString(s, QStringLiteral("ShopId"), info.ShopId);
    ini.writeBool(s, QStringLiteral("PointShop"), info.PointShop);
    ini.writeFloat(s, QStringLiteral("Percent"), info.Percent);
    ini.writeBool(s, QStringLiteral("PointCeil"), info.PointCeil);
    ini.writeBool(s, QStringLiteral("AutoLogin"), info.AutoLogin);
    ini.writeBool(s, QStringLiteral("Admin"), info.Admin);
    return finish(ini, error);
}

bool ReadDialogSettings(DialogSettings* out, QString* error)
{
    const IniStore ini(settingIniPath());
    if (!readable(ini, error))
        return false;
    const StoredOptions o = readOptions(ini);
    out->autoStart = o.autoStart;
    out->iconTop = o.iconTop;
    out->popupOpen = o.popupOpen;
    // The dialog shows automatic sign-in ticked when the key is missing.
    out->autoLogin = ini.readBool(kSettingSection, QStringLiteral("autologin"), true);
    out->dualMonitor = o.dualMonitor;
    out->tablet = o.tablet;
    return true;
}

// `info` is updated only after a successful save, so it never shows options that the file lacks.
bool WriteDialogSettings(const DialogSettings& v, TLoginInfo& info, QString* error)
{
    IniStore ini(settingIniPath());
    const QString& s = kSettingSection;
    ini.writeBool(s, QStringLiteral("autostart"), v.autoStart);
    ini.writeBool(s, QStringLiteral("iconTop"), v.iconTop);
    ini.writeBool(s, QStringLiteral("popupopen"), v.popupOpen);
    ini.writeBool(s, QStringLiteral("autologin"), v.autoLogin);
    ini.writeBool(s, QStringLiteral("dualmonitor"), v.dualMonitor);
    ini.writeBool(s, QStringLiteral("tablet"), v.tablet);
    const bool ok = finish(ini, error);
    if (ok) {
        info.OP_AutoStart = v.autoStart;
        info.OP_IconTop = v.iconTop;
        info.OP_PopupOpen = v.popupOpen;
        info.AutoLogin = v.autoLogin;
        info.OP_DualMonitor = v.dualMonitor;
        info.OP_Tablet = v.tablet;
    }
    return ok;
}
