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

// Single values of setting.ini; failures are logged ("[iniWriteStr] err : ...")
// and swallowed.
void iniWriteStr(const QString& section, const QString& key, const QString& value);
void iniWriteInt(const QString& section, const QString& key, int value);
int iniReadInt(const QString& section, const QString& key);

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
