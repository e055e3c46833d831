#pragma once
// Plain value records handed between the counter screens, the tablet channel
// and the requests.
#include <QString>
#include <QVector>

struct TBenefitList {
    QString card_id; // stamp card id ("cards_id" in tablet messages)
    QString memcards_id; // the member's card id
    QString name; // shown to the user
    QString count; // stamps the benefit costs
};

struct TCustomerInfo {
    QString phone;
    QString sex; // "girl", "boy" or empty
    QString age; // "age10" .. "age50" or empty
    QString count;
    QString price;
    QString level_id;
    QString staff;
    QString option;
    bool saveType = true; // true: save, false: use
    QString stamp_name;
    QString stamp_card_id;
    QString stamp_memcards_id;
    QVector<TBenefitList> benefit_list;
};
