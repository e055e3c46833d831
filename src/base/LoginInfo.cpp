/*
 * Connects the login record to the settings section of setting.ini. Each operation opens its own
 * IniStore on settingIniPath(). Values are read or written through the SettingKey entries, either
 * one at a time or in the group lists below. A write then goes through finish(), which saves only
 * a store that loaded. The process-wide record lives in g_loginInfo and is created lazily by
 * UseLoginInfo or Instance.
 */
#include "LoginInfo.h"

#include "AppConfig.h"
#include "ErrorManager.h"
#include "IniStore.h"
#include "SystemInfo.h"

#include <cmath>
#include <initializer_list>
#include <memory>

namespace {
// Owns the single record from its first creation until static destruction at exit.
std::unique_ptr<TLoginInfo> g_loginInfo;

bool finish(IniStore& ini, QString* error)
{
    // Testing loaded() first means save() is never attempted on a store whose file existed but
    // could not be read.
    if (!ini.loaded() || !ini.save()) {
        if (error)
            *error = ini.error();
        return false;
    }
    return true;
}

bool readable(const IniStore& ini, QString* error)
{
    if (!ini.loaded()) {
        if (error)
            *error = ini.error();
        return false;
    }
    return true;
}

// The groups of the section, each in the order the keys are read or written.
namespace k = settingkeys;
const std::initializer_list<const SettingKey*> kStoredSignIn
    = { &k::Token, &k::LoginID, &k::LoginPhone, &k::LoginSmsPw, &k::ShopId, &k::AuthCode, &k::PointShop,
          &k::Percent, &k::PointCeil, &k::AutoLogin, &k::Admin };
const std::initializer_list<const SettingKey*> kSignInOptions
    = { &k::AutoStart, &k::IconTop, &k::PopupOpen, &k::DualMonitor, &k::Tablet };
// Unlike kStoredSignIn, this list leaves out LoginID and AuthCode, so a sign-in write never
// changes them on disk.
const std::initializer_list<const SettingKey*> kSignInWrite = { &k::Token, &k::LoginPhone, &k::LoginSmsPw,
    &k::ShopId, &k::PointShop, &k::Percent, &k::PointCeil, &k::AutoLogin, &k::Admin };
} // namespace

// AutoStart's flagFallback, so a missing "autostart" key follows the system's run entry.
bool AutoRunFallback() { return IsAutoRunSet(kRunValueName); }

QString readSetting(const IniStore& ini, const SettingKey& key)
{
    return ini.readString(kSettingSection, key.key(), QString());
}

bool readSettingFlag(const IniStore& ini, const SettingKey& key)
{
    // The system fallback is computed on every read, even when the key is present.
    const bool fallback = key.flagFallback ? key.flagFallback() : key.fallback != 0;
    return ini.readBool(kSettingSection, key.key(), fallback);
}

double readSettingNumber(const IniStore& ini, const SettingKey& key)
{
    // An Integer entry reads through readInteger with its fallback cut to int. Percent is limited
    // to [0, 100], so a stored 150 or -1 reads as 0.
    const double value = key.kind == SettingKey::Kind::Integer
        ? ini.readInteger(kSettingSection, key.key(), int(key.fallback))
        : ini.readFloat(kSettingSection, key.key(), key.fallback);
    // A hand-edited "nan", "inf" or a rate beyond its range is no value.
    if (!std::isfinite(value) || value < key.lowest || value > key.highest)
        return key.fallback;
    return value;
}

void readSettingInto(const IniStore& ini, const SettingKey& key, TLoginInfo& info)
{
    // The first non-null field pointer decides the kind. An entry with no field, such as Notice,
    // leaves the record untouched.
    if (key.text)
        info.*key.text = readSetting(ini, key);
    else if (key.flag)
        info.*key.flag = readSettingFlag(ini, key);
    else if (key.number)
        info.*key.number = readSettingNumber(ini, key);
}

void writeSettingFrom(IniStore& ini, const SettingKey& key, const TLoginInfo& info)
{
    if (key.text)
        ini.writeString(kSettingSection, key.key(), info.*key.text);
    else if (key.flag)
        ini.writeBool(kSettingSection, key.key(), info.*key.flag);
    else if (key.number)
        ini.writeFloat(kSettingSection, key.key(), info.*key.number);
}

void writeSettingFlag(IniStore& ini, const SettingKey& key, bool value)
{
    ini.writeBool(kSettingSection, key.key(), value);
}

void TLoginInfo::UseLoginInfo()
{
    if (g_loginInfo)
        return;
    // LoginInfoClear runs only right after creation, so an existing record is never reset here.
    g_loginInfo.reset(new TLoginInfo());
    LoginInfoClear();
}

void TLoginInfo::LoginInfoClear()
{
    // Does nothing before the record exists.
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

// Each call opens, parses and possibly rewrites the whole file, so a run of calls re-reads it
// every time.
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

// An unreadable file and a missing key both give 0; only the first is logged.
int iniReadInt(const QString& section, const QString& key)
{
    IniStore ini(settingIniPath());
    if (!ini.loaded()) {
        WriteLog(QStringLiteral("[iniReadInt] err : ") + ini.error());
        return 0;
    }
    return ini.readInteger(section, key, 0);
}

void StoreToken(const QString& token) { iniWriteStr(kSettingSection, settingkeys::Token.key(), token); }

bool ReadStoredSignIn(TLoginInfo& info, QString* error)
{
    const IniStore ini(settingIniPath());
    if (!readable(ini, error))
        return false;
    // A key missing from the file still assigns its fallback, so texts already in the record
    // become empty.
    for (const SettingKey* key : kStoredSignIn)
        readSettingInto(ini, *key, info);
    return true;
}

bool ReadSignInOptions(TLoginInfo& info, QString* error)
{
    const IniStore ini(settingIniPath());
    if (!readable(ini, error))
        return false;
    for (const SettingKey* key : kSignInOptions)
        readSettingInto(ini, *key, info);
    return true;
}

bool WriteSignIn(const TLoginInfo& info, QString* error)
{
    IniStore ini(settingIniPath());
    // There is no readable() check here; finish() declines to save when the file could not be
    // read.
    for (const SettingKey* key : kSignInWrite)
        writeSettingFrom(ini, *key, info);
    return finish(ini, error);
}

bool ReadDialogSettings(DialogSettings* out, QString* error)
{
    const IniStore ini(settingIniPath());
    if (!readable(ini, error))
        return false;
    out->autoStart = readSettingFlag(ini, k::AutoStart);
    out->iconTop = readSettingFlag(ini, k::IconTop);
    out->popupOpen = readSettingFlag(ini, k::PopupOpen);
    // "autologin" and the sign-in's "AutoLogin" are one key on disk. When it is missing, the
    // dialog reads it as ticked (fallback 1) while ReadStoredSignIn gives false.
    out->autoLogin = readSettingFlag(ini, k::AutoLoginDialog);
    out->dualMonitor = readSettingFlag(ini, k::DualMonitor);
    out->tablet = readSettingFlag(ini, k::Tablet);
    return true;
}

bool WriteDialogSettings(const DialogSettings& v, TLoginInfo& info, QString* error)
{
    IniStore ini(settingIniPath());
    writeSettingFlag(ini, k::AutoStart, v.autoStart);
    writeSettingFlag(ini, k::IconTop, v.iconTop);
    writeSettingFlag(ini, k::PopupOpen, v.popupOpen);
    writeSettingFlag(ini, k::AutoLoginDialog, v.autoLogin);
    writeSettingFlag(ini, k::DualMonitor, v.dualMonitor);
    writeSettingFlag(ini, k::Tablet, v.tablet);
    const bool ok = finish(ini, error);
    // The record is updated only after the save succeeds, so on failure it keeps the values that
    // still match the file.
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
