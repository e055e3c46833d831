/*
 * Keeps the demo's data as one JSON document of shops, members, notices and an id counter.
 * loadSeed or loadFile fills it and checks its shape first, so the operations can read members
 * without meeting a wrong type. Lookups return pointers into that document, and each operation
 * edits it in place. Replies are ordered JSON objects with "result", and "msg" where there is one.
 * nextId is the one counter behind every new member id and member card id. record writes each
 * change twice: to the member's history and to the shop's save log.
 */
#include "DemoState.h"

#include "base/JsonRead.h"
#include "platform/Platform.h"
#include <QDateTime>
#include <QDir>
#include <QFile>

namespace demo {

namespace {

    const QString kNoMember = QStringLiteral("회원 정보가 없습니다.");
    const QString kNoShop = QStringLiteral("매장 정보를 찾을 수 없습니다.");

    std::string s(const QString& text) { return text.toStdString(); }

    // Turns a scalar member into text so that numeric and string ids compare alike: 90001 gives
    // "90001", 1.5 gives "1.5" and true gives "true". Objects, arrays, null and a missing value
    // all give an empty string.
    QString q(const json& value)
    {
        if (value.is_string())
            return QString::fromStdString(value.get<std::string>());
        if (value.is_number_integer())
            return QString::number(value.get<qint64>());
        if (value.is_number())
            return QString::number(value.get<double>());
        if (value.is_boolean())
            return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
        return {};
    }

    // A member of a hand-editable object, null when it or the object is
    // missing: json's const operator[] has no answer for an absent key.
    json valueOf(const json& object, const char* name)
    {
        if (!object.is_object())
            return nullptr;
        const auto it = object.find(name);
        return it == object.end() ? json() : *it;
    }

    // ojson keeps insertion order, so "result" always comes before "msg" in the reply.
    ojson refusal(const QString& msg)
    {
        ojson reply;
        reply["result"] = false;
        reply["msg"] = s(msg);
        return reply;
    }

    // The "msg" key is left out entirely when no message is given, rather than sent empty.
    ojson success(const QString& msg = {})
    {
        ojson reply;
        reply["result"] = true;
        if (!msg.isEmpty())
            reply["msg"] = s(msg);
        return reply;
    }

    // Uses the local clock. The same text format is used for history entries and save-log times.
    QString now() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")); }

    // A positive whole number of at most 9 digits, else -1.
    qint64 positiveCount(const QString& text)
    {
        bool ok = false;
        const QString trimmed = text.trimmed();
        // "  12 " gives 12. "0", "-3", "abc" and the ten-character "1234567890" all give -1. The
        // nine-character limit keeps every accepted amount below one billion.
        if (trimmed.isEmpty() || trimmed.size() > 9)
            return -1;
        const qint64 value = trimmed.toLongLong(&ok);
        return ok && value > 0 ? value : -1;
    }

    // On failure, error names the path. Both a parse failure and a top-level value that is not an
    // object give the same "not a JSON object" text.
    bool readJsonFile(const QString& path, json* out, QString* error)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            *error = path + QStringLiteral(": ") + file.errorString();
            return false;
        }
        *out = jsonread::parseBytesOrDiscarded<json>(file.readAll().toStdString());
        if (out->is_discarded() || !out->is_object()) {
            *error = path + QStringLiteral(": not a JSON object");
            return false;
        }
        return true;
    }

    // The members the service reads as numbers, lists or texts must be
    // those, or a hand-edited file would stop the service at the first
    // request that touches them. Absent members take their defaults.
    struct TypeCheck {
        const char* name;
        // Pointer to one of json's type tests, such as is_array, called on each checked member.
        // kind is the wording used in the error.
        bool (json::*is)() const noexcept;
        const char* kind;
    };

    // Checks only the members present, and stops at the first mismatch. For a shop whose id is "7"
    // and whose "cards" is a number, the error reads: shop "7": "cards" must be a list.
    bool membersHaveTypes(
        const json& object, std::initializer_list<TypeCheck> checks, const QString& where, QString* error)
    {
        for (const TypeCheck& check : checks) {
            const auto it = object.find(check.name);
            if (it != object.end() && !((*it).*check.is)()) {
                *error = QStringLiteral("%1: \"%2\" must be %3")
                             .arg(where, QLatin1String(check.name), QLatin1String(check.kind));
                return false;
            }
        }
        return true;
    }

    // Each element of the list `name` of `object` (when present) is an
    // object whose members pass `checks`.
    bool listOfObjects(const json& object, const char* name, std::initializer_list<TypeCheck> checks,
        const QString& where, QString* error)
    {
        const auto it = object.find(name);
        // A null list counts as absent here, unlike in membersHaveTypes, where null fails
        // is_array.
        if (it == object.end() || it->is_null())
            return true;
        const QString inner = where + QStringLiteral(" \"") + QLatin1String(name) + u'"';
        if (!it->is_array()) {
            *error = inner + QStringLiteral(" must be a list");
            return false;
        }
        for (const json& item : *it) {
            if (!item.is_object()) {
                *error = inner + QStringLiteral(" must hold objects");
                return false;
            }
            if (!membersHaveTypes(item, checks, inner, error))
                return false;
        }
        return true;
    }

    // checkDocument must run first. The const operator[] used here on "shops", "members",
    // "notices", "id" and "dbid" relies on those keys existing.
    bool checkTypes(const json& doc, QString* error)
    {
        constexpr TypeCheck kCount { "count", &json::is_number_integer, "a whole number" };
        for (const json& shop : doc["shops"]) {
            const QString where = QStringLiteral("shop ") + QString::fromStdString(shop["id"].dump());
            if (!membersHaveTypes(shop,
                    { { "sub_admins", &json::is_array, "a list" }, { "cards", &json::is_array, "a list" },
                        { "save_log", &json::is_array, "a list" } },
                    where, error)
                || !listOfObjects(
                    shop, "cards", { kCount, { "benefits", &json::is_array, "a list" } }, where, error)
                || !listOfObjects(shop, "save_log", {}, where, error)
                || !listOfObjects(shop, "levels", {}, where, error))
                return false;
            // cards was just checked to be a list of objects, so each card's own benefits list can
            // be checked the same way.
            for (const json& card : shop.value("cards", json::array())) {
                if (!listOfObjects(card, "benefits", { kCount }, where, error))
                    return false;
            }
        }
        for (const json& member : doc["members"]) {
            const QString where = QStringLiteral("member ") + QString::fromStdString(member["dbid"].dump());
            if (!membersHaveTypes(member,
                    { { "points", &json::is_number_integer, "a whole number" },
                        { "totalSave", &json::is_number_integer, "a whole number" } },
                    where, error)
                || !listOfObjects(member, "cards", { kCount }, where, error)
                || !listOfObjects(member, "history", {}, where, error))
                return false;
        }
        // Notices get no required keys. Their numeric "type" and "no" are checked because
        // noticeList and publishNotice compare them with value().
        for (const json& notice : doc["notices"]) {
            if (!notice.is_object()) {
                *error = QStringLiteral("a notice must be an object");
                return false;
            }
            if (!membersHaveTypes(notice,
                    { { "type", &json::is_number_integer, "a whole number" },
                        { "no", &json::is_number_integer, "a whole number" },
                        { "title", &json::is_string, "a text" }, { "content", &json::is_string, "a text" },
                        { "createdAt", &json::is_string, "a text" } },
                    QStringLiteral("notice"), error))
                return false;
        }
        return true;
    }

    // Fails on the first problem, so at most one message is returned. The key and list checks come
    // before checkTypes so that its const lookups always find their keys.
    bool checkDocument(const json& doc, QString* error)
    {
        for (const char* list : { "shops", "members", "notices" }) {
            if (!doc.contains(list) || !doc[list].is_array()) {
                *error = QStringLiteral("missing list \"%1\"").arg(QLatin1String(list));
                return false;
            }
        }
        for (const auto& shop : doc["shops"]) {
            if (!shop.is_object() || !shop.contains("id") || !shop.contains("phone")
                || !shop.contains("name")) {
                *error = QStringLiteral("a shop needs \"id\", \"name\" and \"phone\"");
                return false;
            }
        }
        for (const auto& member : doc["members"]) {
            if (!member.is_object() || !member.contains("shop") || !member.contains("dbid")
                || !member.contains("phone")) {
                *error = QStringLiteral("a member needs \"shop\", \"dbid\" and \"phone\"");
                return false;
            }
        }
        return checkTypes(doc, error);
    }

} // namespace

// Empty for a non-object or a missing member. Otherwise the member is converted by q, so numbers
// come back as text.
QString textOf(const json& object, const char* name)
{
    if (!object.is_object())
        return {};
    const auto it = object.find(name);
    return it == object.end() ? QString() : q(*it);
}

// Keeps ASCII digits only: "010-1234 5678" gives "01012345678".
QString digitsOnly(const QString& text)
{
    QString digits;
    for (QChar c : text) {
        if (c >= u'0' && c <= u'9')
            digits += c;
    }
    return digits;
}

// Expects digits only. "01012345678" gives "010-1234-5678", and the ten-digit "0212345678" gives
// "021-234-5678". Any other length comes back unchanged.
QString formatPhone(const QString& digits)
{
    if (digits.size() == 11)
        return digits.left(3) + u'-' + digits.mid(3, 4) + u'-' + digits.mid(7);
    if (digits.size() == 10)
        return digits.left(3) + u'-' + digits.mid(3, 3) + u'-' + digits.mid(6);
    return digits;
}

// Each of the three files must be a JSON object. Its list ("shops", "members" or "notices") is
// taken, and an absent list becomes empty. The state is changed only if all three files read and
// the built document passes checkDocument.
bool DemoState::loadSeed(const QString& dir, QString* error)
{
    json shops, members, notices;
    const QDir base(dir);
    if (!readJsonFile(base.filePath(QStringLiteral("shops.json")), &shops, error)
        || !readJsonFile(base.filePath(QStringLiteral("members.json")), &members, error)
        || !readJsonFile(base.filePath(QStringLiteral("notices.json")), &notices, error))
        return false;
    // A fresh document starts the id counter at 90001, the same default nextId and loadFile use.
    json doc = { { "version", 1 }, { "next_id", 90001 }, { "shops", shops.value("shops", json::array()) },
        { "members", members.value("members", json::array()) },
        { "notices", notices.value("notices", json::array()) } };
    if (!checkDocument(doc, error))
        return false;
    // The built document is kept twice: as m_seed and as the working m_doc that the operations
    // edit.
    m_seed = doc;
    m_doc = doc;
    return true;
}

// Replaces only the working document. m_seed is left as it was.
bool DemoState::loadFile(const QString& path, QString* error)
{
    json doc;
    if (!readJsonFile(path, &doc, error) || !checkDocument(doc, error))
        return false;
    // A state file without a whole-number next_id gets the default back, so nextId always has an
    // integer to read.
    if (!doc.contains("next_id") || !doc["next_id"].is_number_integer())
        doc["next_id"] = 90001;
    m_doc = doc;
    return true;
}

bool DemoState::saveFile(const QString& path, QString* error) const
{
    // A full disk leaves the previous state file as it was.
    return platform::writeFileAtomically(path, QByteArray::fromStdString(m_doc.dump(1)), error);
}

// Linear search that compares ids as text, so a shop stored with id 5 matches "5". The pointer
// points into m_doc and stays valid while the shops list itself is not resized.
json* DemoState::shop(const QString& shopId)
{
    for (auto& shop : m_doc["shops"]) {
        if (q(shop["id"]) == shopId)
            return &shop;
    }
    return nullptr;
}

// Reuses the non-const search through const_cast rather than keeping a second copy of the loop.
const json* DemoState::shop(const QString& shopId) const
{
    return const_cast<DemoState*>(this)->shop(shopId);
}

// An empty value never matches, so a blank phone or id cannot find a member with that field empty.
// The first member of the shop whose field equals value as text wins.
json* DemoState::findMember(const QString& shopId, const char* key, const QString& value)
{
    if (value.isEmpty())
        return nullptr;
    for (auto& member : m_doc["members"]) {
        if (q(member["shop"]) == shopId && q(member[key]) == value)
            return &member;
    }
    return nullptr;
}

json* DemoState::member(const QString& shopId, const QString& phoneDigits)
{
    return findMember(shopId, "phone", phoneDigits);
}

const json* DemoState::member(const QString& shopId, const QString& phoneDigits) const
{
    return const_cast<DemoState*>(this)->findMember(shopId, "phone", phoneDigits);
}

json* DemoState::memberById(const QString& shopId, const QString& dbid)
{
    return findMember(shopId, "dbid", dbid);
}

const json* DemoState::memberById(const QString& shopId, const QString& dbid) const
{
    return const_cast<DemoState*>(this)->findMember(shopId, "dbid", dbid);
}

// Reads and advances the shared counter. With next_id 90001 it returns "90001" and stores 90002.
// Member dbids and member card ids both come from this sequence, so neither ever repeats the
// other.
QString DemoState::nextId()
{
    const qint64 id = m_doc.value("next_id", qint64(90001));
    m_doc["next_id"] = id + 1;
    return QString::number(id);
}

// The new member's "no" is one more than the highest "no" among that shop's members: with "3" and
// "7" present it gets "8". The reference points to the last element of the members list. Pointers
// to earlier members may not survive this push_back.
json& DemoState::newMember(const QString& shopId, const QString& phoneDigits)
{
    int no = 0;
    for (const auto& member : m_doc["members"]) {
        if (q(member["shop"]) == shopId)
            no = std::max(no, q(member.value("no", json())).toInt());
    }
    json member = { { "shop", s(shopId) }, { "dbid", s(nextId()) }, { "no", s(QString::number(no + 1)) },
        { "phone", s(phoneDigits) }, { "memberAuth", "0" }, { "age", "" }, { "sex", "" },
        { "level", nullptr }, { "memo", "" }, { "totalSave", 0 }, { "points", 0 }, { "cards", json::array() },
        { "history", json::array() } };
    m_doc["members"].push_back(member);
    return m_doc["members"].back();
}

// The member's card of the shop's current stamp card (the shop's first card).
json* DemoState::currentCard(json& member, const json& shop, bool create)
{
    // Works on a copy of the shop's card list. Only the first card counts as current. A member
    // "cards" that is not a list is replaced by an empty one, so this can change the member even
    // when create is false.
    const json cards = shop.value("cards", json::array());
    if (!cards.is_array() || cards.empty())
        return nullptr;
    const QString cardsId = textOf(cards[0], "cards_id");
    json& memberCards = member["cards"];
    if (!memberCards.is_array())
        memberCards = json::array();
    // Searches from the newest entry, so when a member holds several cards for the same cards_id,
    // the latest one is used.
    for (auto it = memberCards.rbegin(); it != memberCards.rend(); ++it) {
        if (q((*it)["cards_id"]) == cardsId)
            return &*it;
    }
    if (!create)
        return nullptr;
    // A new card starts at zero stamps, with its own memcards_id from nextId.
    memberCards.push_back({ { "memcards_id", s(nextId()) }, { "cards_id", s(cardsId) }, { "count", 0 } });
    return &memberCards.back();
}

// Point shops ("A_1") report the member's points. Other shops report the stamp count of the
// current card, or 0 when the member has none.
qint64 DemoState::currentBalance(const json& member, const json& shop) const
{
    if (q(shop.value("isPoint", json())) == QStringLiteral("A_1"))
        return member.value("points", qint64(0));
    auto* self = const_cast<DemoState*>(this);
    // currentCard may rewrite member["cards"], so it is given a copy, which keeps this method
    // const.
    json copy = member;
    const json* card = self->currentCard(copy, shop, false);
    return card ? card->value("count", qint64(0)) : 0;
}

// Appends the same change twice: to the member's history as "point2" and to the shop's save_log. A
// save_log that is missing or not a list is started afresh.
void DemoState::record(json& shop, json& member, const QString& login, const QString& staff,
    const QString& memo, const QString& content, qint64 signedAmount)
{
    const QString time = now();
    // Positive amounts get an explicit sign: 5 becomes "+5", while -3 and 0 stay "-3" and "0".
    const QString amount
        = signedAmount > 0 ? QStringLiteral("+%1").arg(signedAmount) : QString::number(signedAmount);
    member["history"].push_back(
        { { "time_create", s(time) }, { "content", s(content) }, { "point2", s(amount) } });
    if (!shop.contains("save_log") || !shop["save_log"].is_array())
        shop["save_log"] = json::array();
    shop["save_log"].push_back({ { "save_time", s(time) }, { "login_id", s(formatPhone(login)) },
        { "staff", s(staff) }, { "member_phone", member["phone"] }, { "content", s(content) },
        { "memo", s(memo) }, { "point", s(QString::number(signedAmount)) }, { "is_term", false } });
}

// Appends count generated members to a shop and returns false for an unknown shop. "no" continues
// from the shop's highest number, and dbids and card ids are drawn from nextId. Memos cycle
// through three texts, memberAuth alternates between "0" and "1", and totalSave is i % 40.
bool DemoState::seedMembers(const QString& shopId, int count, const QString& suffix)
{
    const json* shopDoc = shop(shopId);
    if (!shopDoc)
        return false;
    const json levels = shopDoc->value("levels", json());
    const json cards = shopDoc->value("cards", json::array());
    const bool pointShop = isPointShop(shopId);
    int no = 0;
    for (const auto& member : m_doc["members"]) {
        if (q(member["shop"]) == shopId)
            no = std::max(no, q(member.value("no", json())).toInt());
    }
    static const QString memos[] = { QString(), QStringLiteral("포장 선호"),
        QStringLiteral(
            "매주 금요일 저녁에 방문하는 단골 손님입니다. 주문 전에 오늘의 추천 메뉴를 먼저 안내해 주시고, "
            "포인트 사용 여부를 꼭 여쭤봐 주세요.") };
    for (int i = 0; i < count; ++i) {
        // The phone is "010", then i % 10000 padded to four digits, then suffix. With i = 7 and
        // suffix "5678" this gives "01000075678".
        const QString phone = QStringLiteral("010%1").arg(i % 10000, 4, 10, QLatin1Char('0')) + suffix;
        json member = { { "shop", s(shopId) }, { "dbid", s(nextId()) }, { "no", s(QString::number(++no)) },
            { "phone", s(phone) }, { "memberAuth", i % 2 ? "1" : "0" }, { "age", "" }, { "sex", "" },
            { "level", nullptr }, { "memo", s(memos[i % 3]) }, { "totalSave", i % 40 }, { "points", 0 },
            { "cards", json::array() }, { "history", json::array() } };
        // Every fourth member (i = 0, 4, 8, ...) gets no level. The others cycle through the
        // shop's levels by their "pk".
        if (levels.is_array() && !levels.empty() && i % 4 != 0)
            member["level"] = valueOf(levels[size_t(i) % levels.size()], "pk");
        // Point shops get (i * 37) % 5000 points, so i = 3 has 111. Stamp shops give every member
        // except each fifth one a card for the first shop card, holding i % 13 stamps.
        if (pointShop) {
            member["points"] = (i * 37) % 5000;
        } else if (cards.is_array() && !cards.empty() && i % 5 != 0) {
            member["cards"].push_back({ { "memcards_id", s(nextId()) },
                { "cards_id", valueOf(cards[0], "cards_id") }, { "count", i % 13 } });
        }
        m_doc["members"].push_back(std::move(member));
    }
    return true;
}

// Replaces the shop's whole save_log with count generated entries, one minute apart from a fixed
// start time. login_id is the formatted phone of the shop's owner. Staff come from
// option.detail_staff and memos from option.detail_option.
bool DemoState::fillSaveLog(const QString& shopId, int count)
{
    json* shopDoc = shop(shopId);
    if (!shopDoc)
        return false;
    const json option = valueOf(*shopDoc, "option");
    const json staff = valueOf(option, "detail_staff");
    const json options = valueOf(option, "detail_option");
    const QString login = formatPhone(digitsOnly(ownerPhone(shopId)));
    const QDateTime start(QDate(2024, 1, 1), QTime(9, 0));
    json log = json::array();
    // The list size is known in advance, so space is reserved once rather than grown entry by
    // entry.
    log.get_ref<json::array_t&>().reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        // Every seventh entry (i % 7 == 6) is a use of 1 to 5 points. The others are earnings of 1
        // to 3. For i = 6 the point is -(1 + 6 % 5) = -2, staff is empty because 6 % 3 == 0, the
        // memo is set because 6 is even, and is_term is true because 6 % 5 == 1.
        const bool use = i % 7 == 6;
        const QString who = staff.is_array() && !staff.empty() && i % 3 != 0
            ? q(staff[size_t(i) % staff.size()])
            : QString();
        const QString memo = options.is_array() && !options.empty() && i % 2 == 0
            ? q(options[size_t(i) % options.size()])
            : QString();
        // The member phone is 010 followed by eight digits, 10000000 + (i * 7919) % 90000000. For
        // i = 1 this is "01010007919".
        log.push_back({ { "save_time",
                            s(start.addSecs(60LL * i).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))) },
            { "login_id", s(login) }, { "staff", s(who) },
            { "member_phone",
                s(QStringLiteral("010%1").arg(10000000 + (i * 7919) % 90000000, 8, 10, QLatin1Char('0'))) },
            { "content", s(use ? QStringLiteral("사용") : QStringLiteral("적립")) }, { "memo", s(memo) },
            { "point", s(QString::number(use ? -(1 + i % 5) : 1 + i % 3)) }, { "is_term", i % 5 == 1 } });
    }
    (*shopDoc)["save_log"] = std::move(log);
    return true;
}

// Compares digits only, so a stored "010-1234-5678" matches "01012345678". The first matching shop
// wins, and empty input never matches.
QString DemoState::shopForOwner(const QString& phoneDigits) const
{
    for (const auto& shop : m_doc["shops"]) {
        if (!phoneDigits.isEmpty() && digitsOnly(q(shop["phone"])) == phoneDigits)
            return q(shop["id"]);
    }
    return {};
}

// Same matching as shopForOwner, but against each entry of a shop's sub_admins list.
QString DemoState::shopForSubAdmin(const QString& phoneDigits) const
{
    for (const auto& shop : m_doc["shops"]) {
        for (const auto& sub : shop.value("sub_admins", json::array())) {
            if (!phoneDigits.isEmpty() && digitsOnly(q(sub)) == phoneDigits)
                return q(shop["id"]);
        }
    }
    return {};
}

bool DemoState::hasShop(const QString& shopId) const { return shop(shopId) != nullptr; }

QString DemoState::shopName(const QString& shopId) const
{
    const json* found = shop(shopId);
    return found ? q((*found)["name"]) : QString();
}

QString DemoState::ownerPhone(const QString& shopId) const
{
    const json* found = shop(shopId);
    return found ? digitsOnly(q((*found)["phone"])) : QString();
}

bool DemoState::isPointShop(const QString& shopId) const
{
    const json* found = shop(shopId);
    return found && q(found->value("isPoint", json())) == QStringLiteral("A_1");
}

// Earns points or stamps for the phone in body, creating the member on first use. The phone must
// have 10 or 11 digits after stripping, and "point" must be a positive count. A stamp shop must
// have at least one card. In a stamp shop, a member whose current card holds 4 stamps and who
// sends "point" "3" ends with 7, totalSave grows by 3, and history gets "+3".
ojson DemoState::save(const QString& shopId, const QString& login, const json& body)
{
    json* shopDoc = shop(shopId);
    if (!shopDoc)
        return refusal(kNoShop);
    const QString phone = digitsOnly(textOf(body, "phone"));
    if (phone.size() < 10 || phone.size() > 11)
        return refusal(QStringLiteral("휴대폰 번호를 정확히 입력하세요."));
    const qint64 count = positiveCount(textOf(body, "point"));
    if (count < 0)
        return refusal(QStringLiteral("적립할 수를 정확히 입력하세요."));
    const bool pointShop = isPointShop(shopId);
    if (!pointShop && shopDoc->value("cards", json::array()).empty())
        return refusal(QStringLiteral("카드를 먼저 생성해주셔야 합니다."));

    json* found = member(shopId, phone);
    // The member is found or created before the fields below are written, so the reference is
    // taken after any push_back into the members list.
    json& m = found ? *found : newMember(shopId, phone);
    // What the counter screen knows about the customer is kept with the member.
    for (const char* field : { "sex", "age" }) {
        const QString value = textOf(body, field);
        if (!value.isEmpty())
            m[field] = s(value);
    }
    // A level is stored only when it names the "pk" of one of the shop's levels. Other values are
    // ignored, not refused.
    const QString levelId = textOf(body, "level_id");
    if (!levelId.isEmpty()) {
        for (const auto& level : shopDoc->value("levels", json::array())) {
            if (textOf(level, "pk") == levelId)
                m["level"] = s(levelId);
        }
    }
    // currentCard with create true always returns a card here, because stamp shops without cards
    // were refused above.
    if (pointShop) {
        m["points"] = m.value("points", qint64(0)) + count;
    } else {
        json* card = currentCard(m, *shopDoc, true);
        (*card)["count"] = card->value("count", qint64(0)) + count;
    }
    // totalSave counts everything earned and is never reduced by the use operations.
    m["totalSave"] = m.value("totalSave", qint64(0)) + count;
    record(*shopDoc, m, login, textOf(body, "staff"), textOf(body, "memo"), QStringLiteral("적립"), count);
    return success(QStringLiteral("적립되었습니다."));
}

// Spends points, for point shops only. The member must already exist. With a balance of 100, "150"
// is refused with the balance in the message, while "40" leaves 60 and records -40.
ojson DemoState::pointUse(const QString& shopId, const QString& login, const json& body)
{
    json* shopDoc = shop(shopId);
    if (!shopDoc)
        return refusal(kNoShop);
    if (!isPointShop(shopId))
        return refusal(QStringLiteral("포인트 적립 매장이 아닙니다."));
    const qint64 count = positiveCount(textOf(body, "point"));
    if (count < 0)
        return refusal(QStringLiteral("사용할 포인트를 정확히 입력하세요."));
    json* m = member(shopId, digitsOnly(textOf(body, "member_phone")));
    if (!m)
        return refusal(kNoMember);
    const qint64 balance = m->value("points", qint64(0));
    if (count > balance)
        return refusal(QStringLiteral("보유 포인트가 부족합니다. (보유 포인트: %1P)").arg(balance));
    (*m)["points"] = balance - count;
    record(*shopDoc, *m, login, textOf(body, "staff"), textOf(body, "memo"), QStringLiteral("사용"), -count);
    return success(QStringLiteral("차감되었습니다."));
}

// Takes stamps from the member's current card without creating one. When there is no card the
// balance is 0, and since any accepted count is at least 1 the refusal below always fires. The
// card is therefore present wherever it is written.
ojson DemoState::stampUse(const QString& shopId, const QString& login, const json& body)
{
    json* shopDoc = shop(shopId);
    if (!shopDoc)
        return refusal(kNoShop);
    if (isPointShop(shopId))
        return refusal(QStringLiteral("스탬프 적립 매장이 아닙니다."));
    const qint64 count = positiveCount(textOf(body, "point"));
    if (count < 0)
        return refusal(QStringLiteral("차감할 스탬프 수를 정확히 입력하세요."));
    json* m = member(shopId, digitsOnly(textOf(body, "member_phone")));
    if (!m)
        return refusal(kNoMember);
    json* card = currentCard(*m, *shopDoc, false);
    const qint64 balance = card ? card->value("count", qint64(0)) : 0;
    if (count > balance)
        return refusal(QStringLiteral("차감할 스탬프가 부족합니다. (보유 스탬프: %1개)").arg(balance));
    (*card)["count"] = balance - count;
    record(*shopDoc, *m, login, textOf(body, "staff"), textOf(body, "memo"), QStringLiteral("사용"), -count);
    return success(QStringLiteral("차감되었습니다."));
}

// Lists, for each card the member holds, the benefits of the matching shop card that have a
// positive cost no higher than the stamps on it. With 7 stamps and benefits costing 5 and 10, only
// the first is listed. Costs are sent as text.
ojson DemoState::benefitsOf(const json& shopDoc, const json& member) const
{
    ojson list = ojson::array();
    for (const auto& memberCard : member.value("cards", json::array())) {
        for (const auto& card : shopDoc.value("cards", json::array())) {
            if (textOf(card, "cards_id") != textOf(memberCard, "cards_id"))
                continue;
            const qint64 stamps = memberCard.value("count", qint64(0));
            for (const auto& benefit : card.value("benefits", json::array())) {
                const qint64 cost = benefit.value("count", qint64(0));
                if (cost <= 0 || stamps < cost)
                    continue;
                ojson item;
                item["cards_id"] = s(textOf(card, "cards_id"));
                item["memcards_id"] = s(textOf(memberCard, "memcards_id"));
                item["name"] = s(textOf(benefit, "name"));
                item["count"] = s(QString::number(cost));
                list.push_back(item);
            }
        }
    }
    return list;
}

// Besides the shop of the login, body "shop" must name the same shop, or the request is refused.
ojson DemoState::benefitList(const QString& shopId, const json& body) const
{
    const json* shopDoc = shop(shopId);
    if (!shopDoc)
        return refusal(kNoShop);
    if (textOf(body, "shop") != shopId)
        return refusal(QStringLiteral("매장 정보가 일치하지 않습니다."));
    const json* m = member(shopId, digitsOnly(textOf(body, "phone")));
    if (!m)
        return refusal(kNoMember);
    const ojson list = benefitsOf(*shopDoc, *m);
    ojson reply = success();
    reply["list"] = list;
    return reply;
}

// Deducts "count" stamps from the member card that body names by both member_card_id and card_no.
// It is recorded as a benefit use with empty staff and memo.
ojson DemoState::useBenefit(const QString& shopId, const QString& login, const json& body)
{
    json* shopDoc = shop(shopId);
    if (!shopDoc)
        return refusal(kNoShop);
    json* m = member(shopId, digitsOnly(textOf(body, "phone")));
    if (!m)
        return refusal(kNoMember);
    const qint64 count = positiveCount(textOf(body, "count"));
    if (count < 0)
        return refusal(QStringLiteral("사용할 스탬프 수를 정확히 입력하세요."));
    const QString cardNo = textOf(body, "card_no");
    const QString memberCardId = textOf(body, "member_card_id");
    json* card = nullptr;
    // The loop does not stop at a match, so if several of the member's cards match, the last one
    // is used.
    for (auto& memberCard : (*m)["cards"]) {
        if (textOf(memberCard, "memcards_id") == memberCardId && textOf(memberCard, "cards_id") == cardNo)
            card = &memberCard;
    }
    if (!card)
        return refusal(QStringLiteral("스탬프 카드 정보가 없습니다."));
    const qint64 balance = card->value("count", qint64(0));
    if (count > balance)
        return refusal(
            QStringLiteral("스탬프가 부족하여 혜택을 사용할 수 없습니다. (보유 스탬프: %1개)").arg(balance));
    (*card)["count"] = balance - count;
    record(*shopDoc, *m, login, QString(), QString(), QStringLiteral("혜택사용"), -count);
    return success(QStringLiteral("혜택이 사용되었습니다."));
}

// Finds the member by dbid rather than by phone. An empty memo clears the stored one.
ojson DemoState::addMemo(const QString& shopId, const json& body)
{
    json* m = memberById(shopId, textOf(body, "member_id"));
    if (!m)
        return refusal(kNoMember);
    const QString memo = textOf(body, "memo");
    // size() counts UTF-16 code units, so 100 is the limit in those units.
    if (memo.size() > 100)
        return refusal(QStringLiteral("메모는 100자 이내로 입력하세요."));
    (*m)["memo"] = s(memo);
    return success(QStringLiteral("저장되었습니다."));
}

// body "id" must match the shop. "current2" is the balance from currentBalance, sent as text.
ojson DemoState::cardCurrent(const QString& shopId, const json& body) const
{
    const json* shopDoc = shop(shopId);
    if (!shopDoc)
        return refusal(kNoShop);
    if (textOf(body, "id") != shopId)
        return refusal(QStringLiteral("매장 정보가 일치하지 않습니다."));
    const json* m = member(shopId, digitsOnly(textOf(body, "member_phone")));
    if (!m)
        return refusal(kNoMember);
    ojson reply = success();
    reply["current2"] = s(QString::number(currentBalance(*m, *shopDoc)));
    return reply;
}

// Without member_id, the reply is the shop's whole save log, newest first. With it, the reply is
// that member's history, newest first, each entry carrying the member's phone. Fields are sent as
// text, and is_term as a boolean defaulting to false.
ojson DemoState::cardLog(const QString& shopId, const json& body) const
{
    const json* shopDoc = shop(shopId);
    if (!shopDoc)
        return refusal(kNoShop);
    const QString memberId = textOf(body, "member_id");
    ojson list = ojson::array();
    if (memberId.isEmpty()) {
        const json log = shopDoc->value("save_log", json::array());
        for (auto it = log.rbegin(); it != log.rend(); ++it) {
            ojson item;
            for (const char* field :
                { "save_time", "login_id", "staff", "member_phone", "content", "memo", "point" })
                item[field] = s(textOf(*it, field));
            item["is_term"] = it->value("is_term", false);
            list.push_back(item);
        }
    } else {
        const json* m = memberById(shopId, memberId);
        if (!m)
            return refusal(kNoMember);
        const json history = m->value("history", json::array());
        for (auto it = history.rbegin(); it != history.rend(); ++it) {
            ojson item;
            item["member_phone"] = s(q((*m)["phone"]));
            for (const char* field : { "time_create", "content", "point2" })
                item[field] = s(textOf(*it, field));
            list.push_back(item);
        }
    }
    ojson reply = success();
    reply["list"] = list;
    return reply;
}

// idParam must equal the shop id. The level fields are added only when the member's level matches
// the "pk" of one of the shop's levels, so a stale level simply leaves them out.
ojson DemoState::posInfo(const QString& shopId, const QString& phone, const QString& idParam) const
{
    const json* shopDoc = shop(shopId);
    if (!shopDoc)
        return refusal(kNoShop);
    if (idParam != shopId)
        return refusal(QStringLiteral("매장 정보가 일치하지 않습니다."));
    const json* m = member(shopId, digitsOnly(phone));
    if (!m)
        return refusal(kNoMember);
    ojson reply = success();
    reply["age"] = s(q(m->value("age", json(""))));
    reply["sex"] = s(q(m->value("sex", json(""))));
    const QString levelPk = q(m->value("level", json()));
    if (!levelPk.isEmpty()) {
        for (const auto& level : shopDoc->value("levels", json::array())) {
            if (textOf(level, "pk") == levelPk) {
                reply["level_id"] = s(levelPk);
                reply["level_name"] = s(textOf(level, "name"));
                reply["level_percent"] = level.value("percent", json(0));
            }
        }
    }
    return reply;
}

// Null for an unknown shop. option and card_option are sent as JSON text: a missing option becomes
// "", and a missing card option makes "card" null. isPoint defaults to "A_0".
json DemoState::shopMe(const QString& shopId) const
{
    const json* shopDoc = shop(shopId);
    if (!shopDoc)
        return nullptr;
    json result;
    result["id"] = s(shopId);
    result["name"] = (*shopDoc)["name"];
    result["isPoint"] = shopDoc->value("isPoint", json("A_0"));
    result["lastCard"] = shopDoc->value("lastCard", json());
    // The service hands its option documents over as JSON text.
    const json option = shopDoc->value("option", json());
    result["option"] = option.is_null() ? json("") : json(option.dump());
    const json cardOption = shopDoc->value("card_option", json());
    result["card"] = cardOption.is_null() ? json() : json({ { "option", cardOption.dump() } });
    const json levels = shopDoc->value("levels", json());
    // Levels are wrapped as {"edges":[{"node":level}, ...]}. When the shop has no level list,
    // "levels" is null rather than an empty list.
    if (levels.is_array()) {
        json edges = json::array();
        for (const auto& level : levels)
            edges.push_back({ { "node", level } });
        result["levels"] = { { "edges", edges } };
    } else {
        result["levels"] = nullptr;
    }
    return result;
}

// Lists the shop's members whose phone ends with phoneEnd. An empty phoneEnd matches every member.
// An unknown shop gives an empty edges list, not an error.
json DemoState::shopMemberList(const QString& shopId, const QString& phoneEnd) const
{
    const json* shopDoc = shop(shopId);
    json edges = json::array();
    if (!shopDoc)
        return { { "edges", edges } };
    const bool pointShop = isPointShop(shopId);
    const json levels = shopDoc->value("levels", json::array());
    const json cards = shopDoc->value("cards", json::array());
    for (const auto& m : m_doc["members"]) {
        if (q(m["shop"]) != shopId || !q(m["phone"]).endsWith(phoneEnd))
            continue;
        json node;
        node["memberAuth"] = s(q(m.value("memberAuth", json("0"))));
        node["member"] = { { "dbid", s(q(m["dbid"])) }, { "no", s(q(m.value("no", json("")))) } };
        node["phone"] = s(q(m["phone"]));
        json lastCard = nullptr;
        bool isBenefit = false;
        // Point shops show lastCard only for members who have earned or hold points, with the
        // points as count and a card count of 0.
        if (pointShop) {
            if (m.value("totalSave", qint64(0)) > 0 || m.value("points", qint64(0)) > 0)
                lastCard = { { "count", m.value("points", qint64(0)) }, { "card", { { "count", 0 } } } };
        } else {
            json copy = m;
            const json* card = const_cast<DemoState*>(this)->currentCard(copy, *shopDoc, false);
            // Stamp shops show the current card's stamps next to the "count" of the shop's first
            // card. currentCard again gets a copy so that the stored member is left as it is.
            if (card && !cards.empty())
                lastCard = { { "count", card->value("count", qint64(0)) },
                    { "card", { { "count", cards[0].value("count", qint64(0)) } } } };
            isBenefit = !benefitsOf(*shopDoc, m).empty();
        }
        node["isBenefit"] = isBenefit;
        node["lastCard"] = lastCard;
        node["totalSave"] = s(QString::number(m.value("totalSave", qint64(0))));
        node["memo"] = s(q(m.value("memo", json(""))));
        json levelName = nullptr;
        const QString levelPk = q(m.value("level", json()));
        for (const auto& level : levels) {
            if (!levelPk.isEmpty() && textOf(level, "pk") == levelPk)
                levelName = valueOf(level, "name");
        }
        node["level"] = levelName;
        edges.push_back({ { "node", node } });
    }
    return { { "edges", edges } };
}

// Replaces the notice with the same "no", or appends a new one. A missing "no" counts as 0, so
// such notices replace each other.
void DemoState::publishNotice(const json& notice)
{
    json& notices = m_doc["notices"];
    if (!notices.is_array())
        notices = json::array();
    const int no = notice.value("no", 0);
    for (auto& existing : notices) {
        if (existing.value("no", 0) == no) {
            existing = notice;
            return;
        }
    }
    notices.push_back(notice);
}

// Keeps notices of the given type, highest "no" first. A negative first means no limit, and first
// 0 gives an empty list. For notices numbered 3, 7 and 5, first = 2 returns 7 then 5.
json DemoState::noticeList(int type, int first) const
{
    json notices = json::array();
    for (const auto& notice : m_doc["notices"]) {
        if (notice.value("type", 0) == type)
            notices.push_back(notice);
    }
    std::sort(notices.begin(), notices.end(),
        [](const json& a, const json& b) { return a.value("no", 0) > b.value("no", 0); });
    json edges = json::array();
    for (const auto& notice : notices) {
        if (first >= 0 && int(edges.size()) >= first)
            break;
        edges.push_back({ { "node",
            { { "no", notice.value("no", 0) }, { "title", notice.value("title", "") },
                { "content", notice.value("content", "") },
                { "createdAt", notice.value("createdAt", "") } } } });
    }
    return { { "edges", edges } };
}

} // namespace demo
