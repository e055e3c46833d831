#pragma once
// Redeeming stamp-card benefits, without any widget: the benefit list of the
// stamp screen's panel with its "(카드N)" lines and keys, the one-benefit-per-
// card check, the lines and list place of the benefit window, and the two
// redemption runs (the panel's ticked lines, the window's tablet list) with
// their requests, messages and tablet reports.
#include "base/Records.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace stampbenefit {

inline const QString kNoBenefit = QStringLiteral("사용 가능한 혜택이 없습니다.");
inline const QString kOnePerCard = QStringLiteral("카드당 하나의 혜택만 사용 가능합니다.");
inline const QString kCancelled = QStringLiteral("혜택 사용이 취소되었습니다.");
inline const QString kPanelTitle = QStringLiteral("혜택사용하기");
inline const QString kWindowTitle = QStringLiteral("혜택 사용 처리");
constexpr int kPanelLineLength = 26;
constexpr int kWindowLineLength = 22;

// One line of the panel: the text shown and its key
// cards_id + "|" + memcards_id + "|" + count.
struct Line {
    QString text;
    QString key;
};

// The answer of the benefit list request.
struct ListReply {
    enum Kind {
        NoReply,
        Refused, // "result" false: `msg`
        Empty, // "result" true, no benefit
        Listed, // `lines`
        Unreadable, // `error` is logged
    };
    Kind kind = NoReply;
    QString msg;
    QString error;
    QVector<Line> lines;
};
ListReply ReadBenefitList(const QString& replyText);

// False when two keys name the same member card (piece 1).
bool OnePerCard(const QStringList& tickedKeys);

// "혜택 N개 사용 처리하였습니다." followed by the summary lines.
QString DoneMessage(int redeemed, const QString& summary);
// The name the tablet gets: the first benefit's name, + " 외 N개" for more.
QString UseOkName(const QString& firstName, int redeemed);

// The benefit window's list: one 28 px line per benefit, at most 114 px,
// at top 105, 133 with two benefits, 148 with one.
struct ListPlace {
    int top = 105;
    int height = 0;
};
ListPlace WindowListPlace(int benefits);
QString WindowLine(const QString& name);

// Redeems the panel's ticked lines one request each, for `phoneDigits`.
// False when a request got no answer (network message shown) or an
// unreadable one (logged under `logTag`): the panel then stays as it is.
bool UseTicked(
    TCustomerInfo& cInfo, const QString& phoneDigits, const QVector<Line>& ticked, const QString& logTag);

// The benefit window's run over cInfo.benefit_list, with the tablet reports.
// False only when a request got no answer: the window then stays open.
bool UseStampBenefit(TCustomerInfo& cInfo);

} // namespace stampbenefit
