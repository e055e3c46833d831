#pragma once
// What the login screen sends and reads back, without widgets: the SMS
// request, the sign-in with phone number and code, the shop information that
// fills the login record, and the token renewal before an automatic sign-in.
// Each call returns a value; the screen shows its message and logs its error.
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>

namespace signin {

// Shown when the service accepted the sign-in but the login record cannot be
// kept in the data folder (read-only, full, or not a folder one can write).
inline const QString kDataFolderMessage = QStringLiteral(
    "오류가 발생했습니다. 데이터 폴더에 저장할 수 없습니다. 폴더를 확인 후 다시 시도하세요.");

// What the screen's entries hold when a request is made.
struct Entries {
    QString phone; // the phone entry as typed, trimmed (dashes kept)
    QString code; // the code entry, trimmed
    bool owner = true; // the owner (not the sub-admin) is selected
    bool autoLogin = false; // "자동로그인" is ticked
};

// How a sign-in step ended.
struct Outcome {
    bool ok = false;
    QString message; // what to show the user; empty: nothing
    QString error; // what to log after " err : "; empty: nothing
};

// The shop as the sign-in reads it from POST_Shopinfo's result.
struct ShopInfo {
    bool hasCard = false; // "lastCard" present and not null; nothing else is read without it
    bool pointShop = false; // "isPoint" is "A_1"
    double percent = 0; // point shops: the card option's "percent" (0 outside 0..100)
    bool pointCeil = false; // point shops: the card option's "ceil"
    QStringList levels; // pk + "#PUNCH#" + name + "#PUNCH#" + percent
    QStringList options; // "detail_option" in reply order, then "직접입력"
    QStringList staff; // "detail_staff" in reply order
};

// Maps the shop object. Throws jsonread::Error when a member the sign-in
// needs is missing or unreadable.
ShopInfo ReadShopInfo(const nlohmann::json& shop);

// Asks for an SMS code for the typed number (not validated first). Returns
// the message to show. Throws jsonread::Error when the reply cannot be read.
QString RequestSmsCode(const QString& phone, bool owner);

// Signs in with the phone number and code, then loads the shop (LoadShop).
Outcome SignInWithCode(const Entries& entries);

// Loads the shop into the login record and writes the sign-in to setting.ini.
Outcome LoadShop(const Entries& entries);

// The token an automatic sign-in uses: `token` itself while more than 100
// days are left; otherwise a renewed one, put into the record and
// setting.ini (`renewed` set). Empty when the renewal failed.
QString RenewTokenIfDue(const QString& token, bool* renewed);

} // namespace signin
