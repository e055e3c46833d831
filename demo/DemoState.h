#pragma once
// The demo service's data: shops, members with their cards and histories, the
// shops' save logs and the notices. Seeded from JSON files, changed by the
// requests, optionally kept in a state file across runs.
#include <QString>
#include <nlohmann/json.hpp>

namespace demo {

using json = nlohmann::json;
using ojson = nlohmann::ordered_json;

class DemoState {
public:
    // Reads shops.json, members.json and notices.json from `dir` (a folder or
    // a resource path such as ":/seed").
    bool loadSeed(const QString& dir, QString* error);
    // Replaces the current data with the state file's; false (and the data
    // unchanged) when the file cannot be read.
    bool loadFile(const QString& path, QString* error);
    // Writes the current data atomically (temporary file, then rename).
    bool saveFile(const QString& path, QString* error) const;
    void restoreSeed() { m_doc = m_seed; }

    // Who may sign in: the shop id for an owner or sub-admin phone (digits).
    QString shopForOwner(const QString& phoneDigits) const;
    QString shopForSubAdmin(const QString& phoneDigits) const;
    bool hasShop(const QString& shopId) const;
    QString shopName(const QString& shopId) const;
    QString ownerPhone(const QString& shopId) const;
    bool isPointShop(const QString& shopId) const;

    // Operations behind the REST endpoints. `body` is the request's JSON object
    // with every value read as text; the result is the reply object.
    // `login` is the phone that signed in (digits), for the save log.
    ojson save(const QString& shopId, const QString& login, const json& body);
    ojson pointUse(const QString& shopId, const QString& login, const json& body);
    ojson stampUse(const QString& shopId, const QString& login, const json& body);
    ojson benefitList(const QString& shopId, const json& body) const;
    ojson useBenefit(const QString& shopId, const QString& login, const json& body);
    ojson addMemo(const QString& shopId, const json& body);
    ojson cardCurrent(const QString& shopId, const json& body) const;
    ojson cardLog(const QString& shopId, const json& body) const;
    ojson posInfo(const QString& shopId, const QString& phone, const QString& idParam) const;

    // GraphQL roots, in full (the GraphQL layer keeps the selected members).
    json shopMe(const QString& shopId) const;
    json shopMemberList(const QString& shopId, const QString& phoneEnd) const;
    json noticeList(int type, int first) const;
    // Publishes a notice ({"no","type","title","content","createdAt"}),
    // replacing the one with the same "no".
    void publishNotice(const json& notice);

    const json& document() const { return m_doc; }

    // Replaces the shop's save log with `count` made-up entries (oldest
    // first, one minute apart), for long logs on request. False for an
    // unknown shop.
    bool fillSaveLog(const QString& shopId, int count);
    // Adds `count` made-up members to the shop whose phones all end in
    // `suffix` (4 digits), for long member lists on request: levels, memos
    // of three lengths, stamps or points vary. False for an unknown shop.
    bool seedMembers(const QString& shopId, int count, const QString& suffix);

private:
    json* shop(const QString& shopId);
    const json* shop(const QString& shopId) const;
    // The usable benefits of a member, as the benefit list answers them.
    ojson benefitsOf(const json& shopDoc, const json& member) const;
    json* findMember(const QString& shopId, const char* key, const QString& value);
    json* member(const QString& shopId, const QString& phoneDigits);
    const json* member(const QString& shopId, const QString& phoneDigits) const;
    json* memberById(const QString& shopId, const QString& dbid);
    const json* memberById(const QString& shopId, const QString& dbid) const;
    json& newMember(const QString& shopId, const QString& phoneDigits);
    json* currentCard(json& member, const json& shop, bool create);
    qint64 currentBalance(const json& member, const json& shop) const;
    void record(json& shop, json& member, const QString& login, const QString& staff, const QString& memo,
        const QString& content, qint64 signedAmount);
    QString nextId();

    json m_doc;
    json m_seed;
};

// Helpers shared with the request layer.
QString textOf(const json& object, const char* name); // number -> decimal text
QString digitsOnly(const QString& text);
QString formatPhone(const QString& digits);

} // namespace demo
