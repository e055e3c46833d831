#pragma once
// A message from the customer tablet, read into a plain value: what the
// tablet asks for and the fields that come with it. Deciding what the
// program does about it is the owner's business.
#include "base/Records.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

struct TabletRequest {
    enum class Kind {
        // Not a JSON object, or without "cmd", or (any cmd but "error")
        // without "type".
        Unreadable,
        // cmd "error": `msg` is shown to the user.
        Error,
        // A type other than "member_send": nothing to do.
        Other,
        // cmd "temp_finish" or "temp_cancel": the customer ended a save
        // entered on the tablet.
        SaveEnd,
        // cmd "use_point" or "use_stamp": the customer uses points or
        // benefits.
        Use,
        // Any other cmd: the customer saves.
        Save,
    };
    Kind kind = Kind::Unreadable;
    QString msg; // Error
    // Save and Use: the member's phone; the count of a save, or of a use in
    // a point shop; the benefits of a use in a stamp shop.
    std::optional<QString> phone;
    std::optional<QString> count;
    std::optional<QList<TBenefitList>> benefits;
    // Empty when the message was read whole. Reading stops at the first
    // fault: what was read before it stays (a benefit only when whole).
    QString error;
};

// Reads UTF-8 `data`, the text of a tablet message. A use carries a count in
// a point shop (`pointShop`) and a "list" of 1 to 100 benefits in a stamp
// shop. Text
// reads take any JSON value (a number gives its decimal text). Never throws.
TabletRequest readTabletMessage(const QByteArray& data, bool pointShop);
