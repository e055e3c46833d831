/*
 * Reads the benefit-list reply into panel lines whose key joins the card id, the member-card id
 * and the count, checks ticked keys for one benefit per member card, and runs the two redemption
 * loops. Both loops send one POST_StampBenefitUse per benefit through cInfo, overwriting its card
 * fields on each pass, read the answer with counter::ReadReply and tell the user through MsgBox.
 * UseStampBenefit also reports to the tablet: a cancel for each refused benefit and one summary of
 * the accepted ones with their total count.
 */
#include "StampBenefit.h"

#include "CounterChecks.h"
#include "base/ErrorManager.h"
#include "base/JsonRead.h"
#include "base/TextHelpers.h"
#include "service/Requests.h"
#include "service/Transport.h"
#include "tablet/TabletMessages.h"

#include <QSet>

namespace stampbenefit {

namespace {

    const QString kKeySeparator = QStringLiteral("|");

    // Each summary line starts on a new line with a dash, e.g. "\r\n- name".
    QString summaryLine(const QString& text) { return QStringLiteral("\r\n- ") + text; }

} // namespace

ListReply ReadBenefitList(const QString& replyText)
{
    ListReply r;
    if (replyText.isEmpty())
        return r;
    try {
        const nlohmann::json json = jsonread::parseObject(replyText);
        if (!jsonread::flag(json, "result")) {
            r.kind = ListReply::Refused;
            r.msg = jsonread::text(json, "msg");
            return r;
        }
        const nlohmann::json& list = jsonread::member(json, "list");
        if (!list.is_array())
            throw jsonread::Error("\"list\" is not a list");
        int card = 0;
        QString previous;
        for (size_t i = 0; i < list.size(); ++i) {
            const nlohmann::json& item = list[i];
            const QString memcards = jsonread::text(item, "memcards_id");
            // A new member card starts a new card number.
            if (i == 0 || memcards != previous)
                ++card;
            previous = memcards;
            Line line;
            line.text = Ellipsize(
                QStringLiteral("(카드%1) %2").arg(card).arg(jsonread::text(item, "name")), kPanelLineLength);
            // E.g. cards_id "5", memcards_id "9" and count "2" give the key "5|9|2".
            line.key = jsonread::text(item, "cards_id") + kKeySeparator + memcards + kKeySeparator
                + jsonread::text(item, "count");
            r.lines.push_back(line);
        }
        // An empty array counts as Empty, not Listed.
        r.kind = r.lines.isEmpty() ? ListReply::Empty : ListReply::Listed;
    } catch (const std::exception& e) {
        // The whole reply is reset, so the lines read before the failure are dropped.
        r = ListReply();
        r.kind = ListReply::Unreadable;
        r.error = QString::fromUtf8(e.what());
    }
    return r;
}

bool OnePerCard(const QStringList& tickedKeys)
{
    QSet<QString> cards;
    for (const QString& key : tickedKeys) {
        // Piece 1 is the member-card id: "5|9|2" and "6|9|1" share 9, so the check fails; an empty
        // list passes.
        const QString card = SplitPart(kKeySeparator, key, 1);
        if (cards.contains(card))
            return false;
        cards.insert(card);
    }
    return true;
}

QString DoneMessage(int redeemed, const QString& summary)
{
    return QStringLiteral("혜택 %1개 사용 처리하였습니다.").arg(redeemed) + summary;
}

QString UseOkName(const QString& firstName, int redeemed)
{
    if (redeemed == 1)
        return firstName;
    // E.g. first name "A" with 3 redeemed gives "A 외 2개".
    return firstName + QStringLiteral(" 외 ") + QString::number(redeemed - 1) + QStringLiteral("개");
}

ListPlace WindowListPlace(int benefits)
{
    ListPlace p;
    // The height grows 28 px per benefit and stops at 114: 3 benefits give 84, 5 give 114, and a
    // negative count gives 0.
    p.height = qMin(114, 28 * qMax(0, benefits));
    if (benefits == 2)
        p.top = 133;
    else if (benefits == 1)
        p.top = 148;
    return p;
}

QString WindowLine(const QString& name) { return Ellipsize(name, kWindowLineLength); }

bool UseTicked(
    TCustomerInfo& cInfo, const QString& phoneDigits, const QVector<Line>& ticked, const QString& logTag)
{
    int redeemed = 0;
    QString summary;
    for (const Line& line : ticked) {
        cInfo.phone = phoneDigits;
        cInfo.stamp_card_id = SplitPart(kKeySeparator, line.key, 0);
        cInfo.stamp_memcards_id = SplitPart(kKeySeparator, line.key, 1);
        cInfo.count = SplitPart(kKeySeparator, line.key, 2);
        const counter::Reply r = counter::ReadReply(POST_StampBenefitUse(cInfo));
        // No answer and an unreadable answer end the run at once, so the done box is never shown
        // for lines accepted before them; a refusal shows its message and the loop goes on.
        switch (r.kind) {
        case counter::Reply::NoReply:
            MsgBox(kNetworkErrorMessage);
            return false;
        case counter::Reply::Unreadable:
            WriteLog(QLatin1Char('[') + logTag + QStringLiteral("] err : ") + r.error);
            return false;
        case counter::Reply::Accepted:
            summary += summaryLine(line.text);
            ++redeemed;
            break;
        case counter::Reply::Refused:
            MsgBox(r.msg + summaryLine(line.text));
            break;
        }
    }
    // The done box appears only when at least one line was accepted.
    if (redeemed > 0)
        MsgBox(DoneMessage(redeemed, summary));
    return true;
}

bool UseStampBenefit(TCustomerInfo& cInfo)
{
    const QString phone = DigitsOnly(cInfo.phone);
    int redeemed = 0;
    qint64 total = 0;
    QString summary;
    // Its own copy: the record may be given another list while a box of
    // this redemption is open.
    const QList<TBenefitList> benefits = cInfo.benefit_list;
    for (const TBenefitList& benefit : benefits) {
        cInfo.stamp_card_id = benefit.card_id;
        cInfo.stamp_memcards_id = benefit.memcards_id;
        cInfo.count = benefit.count;
        const counter::Reply r = counter::ReadReply(POST_StampBenefitUse(cInfo));
        if (r.kind == counter::Reply::NoReply) {
            MsgBox(kNetworkErrorMessage);
            return false;
        }
        bool numeric = false;
        const qint64 count = benefit.count.trimmed().toLongLong(&numeric);
        // An accepted benefit whose count is not a number is treated like an unreadable reply:
        // logged, the network message shown, and the run ended with true, so no WSS_Use_OK is sent
        // for the benefits already accepted.
        if (r.kind == counter::Reply::Unreadable || (r.kind == counter::Reply::Accepted && !numeric)) {
            WriteLog(QStringLiteral("[TFm_BenefitUse.UseStampBenefit] err : ")
                + (numeric ? r.error : QStringLiteral("count is not a number: ") + benefit.count));
            MsgBox(kNetworkErrorMessage);
            return true;
        }
        if (r.kind == counter::Reply::Accepted) {
            // A total past the largest count is not a total: the tablet's
            // counts are its own text.
            if (__builtin_add_overflow(total, count, &total)) {
                WriteLog(QStringLiteral("[TFm_BenefitUse.UseStampBenefit] err : count out of range: ")
                    + benefit.count);
                MsgBox(kNetworkErrorMessage);
                return true;
            }
            summary += summaryLine(benefit.name);
            ++redeemed;
        } else {
            // A refusal sends a cancel for this phone to the tablet, shows the reply's message
            // with the benefit's name, and goes on with the next benefit.
            WSS_Use_Cancel(phone);
            MsgBox(r.msg + summaryLine(benefit.name));
        }
    }
    if (redeemed > 0) {
        MsgBox(DoneMessage(redeemed, summary));
        // The total is the sum of the accepted counts, e.g. "2" and "3" give "5", and the name
        // comes from the list's first benefit even when that one was refused.
        WSS_Use_OK(phone, QString::number(total), UseOkName(benefits.first().name, redeemed));
    }
    return true;
}

} // namespace stampbenefit
