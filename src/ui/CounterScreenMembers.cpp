// The member panel's side of the counter screen: search, grid, clicks,
// history and memo editing, shared by the stamp and the point screen.
#include "CounterScreen.h"

#include "MemberPanel.h"
#include "MemoPopup.h"
#include "base/ErrorManager.h"
#include "base/JsonRead.h"
#include "base/LoginInfo.h"
#include "base/TextHelpers.h"
#include "logic/CounterChecks.h"
#include "logic/MemberRows.h"
#include "service/Requests.h"
#include "service/Transport.h"
#include "ui/widgets/PictureButton.h"

#include <QLabel>
#include <QLineEdit>

void TFm_CounterShop::hostMemberPanel(const memberpanel::Layout& layout, const QPixmap& saveUse,
    const QPixmap& useBenefit, const QPixmap& editMemo)
{
    memberPanel = new TMemberPanel(layout, saveUse, useBenefit, editMemo, Panel_Member);
    Panel_Member->resize(memberPanel->size());
    edit_search = memberPanel->edit_findmember;
    // The whole of a phone number is the longest search.
    edit_search->setMaxLength(11);
    acceptDigitsOnly(edit_search, memberPanel->Image7);
    connect(memberPanel->btn_search, &TNimboImgButtom::clicked, this, &TFm_CounterShop::btn_searchClick);
    connect(edit_search, &QLineEdit::returnPressed, this, &TFm_CounterShop::edit_findmemberKeyDown);
    connect(memberPanel, &TMemberPanel::cellClicked, this, &TFm_CounterShop::grid_memberClickCell);
}

void TFm_CounterShop::btn_searchClick()
{
    logOperation("btn_searchClick");
    searchMembers();
}

void TFm_CounterShop::edit_findmemberKeyDown()
{
    logOperation("edit_findmemberKeyDown");
    searchMembers();
}

void TFm_CounterShop::searchMembers()
{
    if (!memberPanel)
        return;
    if (!memberpanel::SearchAccepted(edit_search->text())) {
        MsgBox(memberpanel::kSearchRefusal);
        return;
    }
    Clear_membergrid();
    FindMember_GQL();
}

void TFm_CounterShop::Clear_membergrid()
{
    logOperation("Clear_membergrid");
    if (memberPanel)
        memberPanel->Clear_membergrid();
}

void TFm_CounterShop::FindMember_GQL()
{
    logOperation("FindMember_GQL");
    if (!memberPanel)
        return;
    const memberpanel::Search s = memberpanel::ReadSearch(POST_FindMember(edit_search->text()));
    if (s.kind != memberpanel::Search::Listed) {
        if (s.kind == memberpanel::Search::Unreadable)
            WriteLog(QLatin1Char('[') + m_className + QStringLiteral(".FindMember_GQL] err : ") + s.error);
        MsgBox(kNetworkErrorMessage);
        return;
    }
    memberPanel->lb_findcount->setText(memberpanel::CountLabel(s.count));
    FindMember_View_GQL(s.edges);
}

void TFm_CounterShop::FindMember_View_GQL(const nlohmann::json& edges)
{
    logOperation("FindMember_View_GQL");
    if (edges.empty()) {
        MsgBox(memberpanel::kNoResult);
        return;
    }
    try {
        memberPanel->fillMembers(memberpanel::ReadMembers(edges, memberPanel->layout()));
    } catch (const std::exception& e) {
        WriteLog(QLatin1Char('[') + m_className + QStringLiteral(".FindMember_View_GQL] err : ")
            + QString::fromUtf8(e.what()));
        Clear_membergrid();
        MsgBox(memberpanel::kLayoutError);
    }
}

void TFm_CounterShop::grid_memberClickCell(int row, int column)
{
    logOperation("grid_memberClickCell");
    if (!memberPanel)
        return;
    const memberpanel::Layout& l = memberPanel->layout();
    const QString phone = memberPanel->cell(row, l.phoneColumn);
    if (phone.isEmpty())
        return; // the empty row of a cleared grid
    if (phone == QStringLiteral("memo")) {
        if (column == l.memoEditColumn)
            MemoEditShow(row);
        return;
    }
    if (column == l.saveUseColumn) {
        // Pick the member: its number, a fresh amount, its lookup, the input area.
        Panel_Member->hide();
        edit_phone->setText(phone);
        pickedMemberAmounts();
        startLookup(phone);
        btn_saveuseClick();
    } else if (column == l.benefitColumn && memberPanel->cell(row, column) == QStringLiteral("-")) {
        memberBenefitClick(phone);
    } else if (column == l.historyColumn) {
        MemberLog(memberPanel->cell(row, l.idColumn));
    }
}

void TFm_CounterShop::MemberLog(const QString& memberId)
{
    logOperation("MemberLog");
    const QString reply = POST_Log(memberId);
    if (reply.isEmpty()) {
        MsgBox(kNetworkErrorMessage);
        return;
    }
    try {
        const nlohmann::json json = jsonread::parseObject(reply);
        if (!jsonread::flag(json, "result")) {
            MsgBox(jsonread::text(json, "msg"));
            return;
        }
        TFm_Popup popup(this);
        popup.PopupView_Log(jsonread::member(json, "list"));
        popup.exec();
    } catch (const std::exception& e) {
        WriteLog(QLatin1Char('[') + m_className + QStringLiteral(".MemberLog] err : ")
            + QString::fromUtf8(e.what()));
        MsgBox(kNetworkErrorMessage);
    }
}

void TFm_CounterShop::MemoEditShow(int row)
{
    logOperation("MemoEditShow");
    memo_row = row;
    TFm_Popup popup(this);
    popup.PopupView_MemberMemo(memberPanel->cell(row, 0));
    if (popup.exec() != TFm_Popup::ResultOk)
        return;
    const QString memo = popup.save_member_memo;
    const counter::Reply r
        = counter::ReadReply(POST_MemberMemo(memberPanel->cell(row, memberPanel->layout().idColumn), memo));
    switch (r.kind) {
    case counter::Reply::Accepted:
        MsgBox(memberpanel::kMemoSaved);
        memberPanel->setMemo(
            row, RemoveLineBreaks(memo), memberpanel::MemoRowHeight(memo, memberpanel::kSavedMemoLimit));
        break;
    case counter::Reply::Refused:
        MsgBox(r.msg);
        break;
    case counter::Reply::Unreadable:
        WriteLog(QLatin1Char('[') + m_className + QStringLiteral(".MemoEditShow] err : ") + r.error);
        MsgBox(kNetworkErrorMessage);
        break;
    case counter::Reply::NoReply:
        MsgBox(kNetworkErrorMessage);
        break;
    }
}
