// The member panel's side of the counter screen: search, grid, clicks,
// history and memo editing, shared by the stamp and the point screen.
#include "CounterScreen.h"

#include "CounterScreenLayout.h"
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

#include <QLineEdit>

// Both the search button and Enter in the search box lead to searchMembers, so both checks and
// requests run the same way.
void TFm_CounterShop::hostMemberPanel()
{
    TMemberPanel* panel = ui->memberPanel;
    QLineEdit* search = panel->searchBox();
    // The whole of a phone number is the longest search.
    search->setMaxLength(11);
    acceptDigitsOnly(search, panel->searchFrame(), QString());
    connect(panel, &TMemberPanel::searchClicked, this, &TFm_CounterShop::btn_searchClick);
    connect(search, &QLineEdit::returnPressed, this, &TFm_CounterShop::edit_findmemberKeyDown);
    connect(panel, &TMemberPanel::cellClicked, this, &TFm_CounterShop::grid_memberClickCell);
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
    // The text is checked before any request; a refused search leaves the grid as it was.
    if (!memberpanel::SearchAccepted(ui->memberPanel->searchBox()->text())) {
        MsgBox(memberpanel::kSearchRefusal);
        return;
    }
    // The old rows are cleared first so that a new result is never mixed with the previous one.
    Clear_membergrid();
    FindMember_GQL();
}

// Unlike searchMembers, this repeats the last search text without checking it.
void TFm_CounterShop::searchAgain()
{
    Clear_membergrid();
    FindMember_GQL();
}

void TFm_CounterShop::Clear_membergrid()
{
    logOperation("Clear_membergrid");
    ui->memberPanel->Clear_membergrid();
}

void TFm_CounterShop::FindMember_GQL()
{
    logOperation("FindMember_GQL");
    const memberpanel::Search s
        = memberpanel::ReadSearch(POST_FindMember(ui->memberPanel->searchBox()->text()));
    // Only a Listed reply goes on. Unreadable is also logged with its parse error; any other kind
    // just shows the network message.
    if (s.kind != memberpanel::Search::Listed) {
        if (s.kind == memberpanel::Search::Unreadable)
            WriteLog(QLatin1Char('[') + m_className + QStringLiteral(".FindMember_GQL] err : ") + s.error);
        MsgBox(kNetworkErrorMessage);
        return;
    }
    // The count is shown before the rows, even when the edge list turns out to be empty and "no
    // result" follows.
    ui->memberPanel->showCount(s.count);
    FindMember_View_GQL(s.edges);
}

void TFm_CounterShop::FindMember_View_GQL(const nlohmann::json& edges)
{
    logOperation("FindMember_View_GQL");
    if (edges.empty()) {
        MsgBox(memberpanel::kNoResult);
        return;
    }
    TMemberPanel* panel = ui->memberPanel;
    try {
        // ReadMembers places values by the panel's column layout. If it throws, the grid is
        // cleared so no partly filled grid stays on screen.
        panel->fillMembers(memberpanel::ReadMembers(edges, panel->layout()));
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
    TMemberPanel* panel = ui->memberPanel;
    const memberpanel::Layout& l = panel->layout();
    // The phone column tells the row kind: empty means a cleared grid, "memo" means a memo row,
    // and anything else is a member row.
    const QString phone = panel->cell(row, l.phoneColumn);
    if (phone.isEmpty())
        return; // the empty row of a cleared grid
    if (phone == QStringLiteral("memo")) {
        // On a memo row, only the memo-edit column does anything; other columns are ignored.
        if (column == l.memoEditColumn)
            MemoEditShow(row);
        return;
    }
    if (column == l.saveUseColumn) {
        // Pick the member: its number, a fresh amount, its lookup, the input area.
        panel->hide();
        ui->edit_phone->setText(phone);
        m_area->memberPicked();
        startLookup(phone);
        btn_saveuseClick();
    } else if (column == l.benefitColumn && panel->cell(row, column) == QStringLiteral("-")) {
        m_area->memberBenefitClick(phone);
    } else if (column == l.historyColumn) {
        // History is requested by the member id column, not by the phone.
        MemberLog(panel->cell(row, l.idColumn));
    }
}

void TFm_CounterShop::MemberLog(const QString& memberId)
{
    logOperation("MemberLog");
    const QString reply = POST_Log(memberId);
    // An empty reply means no answer at all. A reply with result false shows the server's own msg.
    // Any parse exception is logged and shown as a network error.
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
        // The popup lives on the stack and runs modally, so the function waits until it closes.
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
    // The row is kept in memo_row before the popup opens.
    memo_row = row;
    TMemberPanel* panel = ui->memberPanel;
    TFm_Popup popup(this);
    // The popup is filled with the text of column 0 of that row.
    popup.PopupView_MemberMemo(panel->cell(row, 0));
    // Anything but ResultOk returns before any request, so nothing changes.
    if (popup.exec() != TFm_Popup::ResultOk)
        return;
    const QString memo = popup.save_member_memo;
    const counter::Reply r
        = counter::ReadReply(POST_MemberMemo(panel->cell(row, panel->layout().idColumn), memo));
    switch (r.kind) {
    case counter::Reply::Accepted:
        MsgBox(memberpanel::kMemoSaved);
        // The grid shows the saved memo without line breaks, but the row height is computed from
        // the memo as typed, with kSavedMemoLimit.
        panel->setMemo(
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
