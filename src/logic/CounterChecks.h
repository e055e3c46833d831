#pragma once
// What the counter screens check, send and read back, without any widget:
// the confirm checks, the stamp count steps, the customer record filled from
// the screen's texts, the reading of a save or use reply, the picker captions
// and the keypad's back rule. The windows (TFm_StampShop, TFm_PointShop) show
// what these return.
#include "base/Records.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace counter {

// Default captions of the drop-down faces.
inline const QString kStaffCaption = QStringLiteral("직원");
inline const QString kOptionCaption = QStringLiteral("선택");
inline const QString kSexCaption = QStringLiteral("성별");
inline const QString kAgeCaption = QStringLiteral("연령");
inline const QString kLevelCaption = QStringLiteral("회원등급");
// The option entry that opens the memo popup.
inline const QString kDirectEntry = QStringLiteral("직접입력");
// Entries of the sex and age lists, in the order of their codes.
QStringList sexEntries(); // "남자", "여자"
QStringList ageEntries(); // "10대" .. "50대"

inline const QString kPhoneStart = QStringLiteral("010-");
inline const QString kPhoneRefusal = QStringLiteral("핸드폰번호를 정확히 입력하세요.");
inline const QString kStampRefusal = QStringLiteral("스탬프 수를 입력하세요.");
inline const QString kPointRefusal = QStringLiteral("포인트를 입력하세요.");
inline const QString kSaveDone = QStringLiteral("적립 완료 되었습니다.");
inline const QString kUseDone = QStringLiteral("차감 완료 되었습니다.");

// A complete number has 10 digits or more.
bool PhoneComplete(const QString& phoneText);
// The count (or points) box holds a number other than 0.
bool AmountGiven(const QString& text);
// "+" (delta 1) and "−" (delta -1) on the count box: a text that is not a
// number becomes "1"; "−" leaves a count of 1 or less as it is; "+" on the
// largest count leaves it as it is instead of wrapping round.
QString StepCount(const QString& countText, int delta);
// The keypad's back key: the last character goes, then a dash left at the
// end; with `keepLoneDash` (the login screen's rule) a dash that is all
// that is left stays.
QString KeypadBack(const QString& text, bool keepLoneDash = false);

// The record a save or use sends: `base` (price, sex, age, level as set by
// the screen) with the phone digits, the staff caption as shown, the option
// caption (empty for the default "선택") and the count digits.
TCustomerInfo FillCustomer(TCustomerInfo base, const QString& phoneText, const QString& staffCaption,
    const QString& optionCaption, const QString& countText);

// What a save or use reply means for the screen.
struct Reply {
    enum Kind {
        NoReply, // empty text: the transport failed
        Accepted, // "result" true
        Refused, // "result" false; `msg` is shown
        Unreadable, // not a JSON object, or "result"/"msg" missing; `error` is logged
    };
    Kind kind = NoReply;
    QString msg;
    QString error;
};
Reply ReadReply(const QString& replyText);

// The balance a member-point reply gives the customer display: "current2"
// followed by `unit` when "result" is true; empty when it is false or cannot
// be read (`error` then says why).
struct Balance {
    bool replied = false; // false: no reply at all
    QString text;
    QString error;
};
Balance ReadBalance(const QString& replyText, const QString& unit);

// Sex and age codes of the record by list position ("boy"/"girl",
// "age10".."age50"); empty for a position outside the list.
QString SexCode(int row);
QString AgeCode(int row);
// Captions of the faces for a member's codes; the default caption for an
// unknown or empty code.
QString SexCaption(const QString& code);
QString AgeCaption(const QString& code);

// A level entry of the login record is id#PUNCH#name#PUNCH#value.
QString LevelId(const QString& entry);
QString LevelValue(const QString& entry);
// What the level list and caption show: name + " : " + value + unit
// ("개" on the stamp screen, "%" on the point screen).
QString LevelText(const QString& name, const QString& value, const QString& unit);
QString LevelEntryText(const QString& entry, const QString& unit);

// ---- Points of a point shop ------------------------------------------------
// A percentage written as the plain decimal number the hint shows (5 gives
// "5", 2.5 gives "2.5").
QString PercentText(double percent);
// The number in a percentage text; 0 when it is not a number.
double PercentValue(const QString& text);
// The point box's hint: "(금액의 " + percentage text + "%)".
QString PercentHint(const QString& percentText);
// The points for an amount (its digits) at a percentage (a plain decimal
// text such as "2.5"), computed exactly in decimal and rounded up (`ceil`)
// or down. None when the amount is not a whole number that fits 64 bits,
// the percentage is not a plain non-negative decimal, or the points do not
// fit 32 bits: the box is then left empty and confirm asks for points.
std::optional<qint32> ProposedPoints(const QString& amountDigits, const QString& percentText, bool ceil);
// The points box holds a number from 1 to the 32-bit limit.
bool PointsGiven(const QString& text);
// An amount or points box's text as shown: its digits grouped "#,0"; the
// bare digits when they do not fit 64 bits; empty for no digits.
QString AmountShown(const QString& text);

// Height of a drop-down list: 38 px per entry, at most 180 px.
int ListHeight(int entries);

} // namespace counter
