#include "Notice.h"

#include "base/JsonRead.h"
#include "base/LoginInfo.h"

#include <algorithm>
#include <limits>

std::optional<TNoticeItem> NewestNotice(const nlohmann::json& noticeList)
{
    const nlohmann::json& edges = jsonread::member(noticeList, "edges");
    if (!edges.is_array())
        throw jsonread::Error("\"edges\" is not a list");
    if (edges.empty())
        return std::nullopt;
    const nlohmann::json& node = jsonread::member(edges.front(), "node");
    const qint64 no = jsonread::integer(node, "no");
    TNoticeItem item;
    item.no = int(std::clamp<qint64>(no, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    // A notice with nothing to say would open an empty window.
    if (!jsonread::hasValue(node, "content"))
        throw jsonread::Error("the notice has no \"content\"");
    item.content = jsonread::text(node, "content");
    if (item.content.trimmed().isEmpty())
        throw jsonread::Error("the notice's \"content\" is empty");
    // The notice is laid out on the GUI thread: a notice is a page, not a book.
    if (item.content.size() > kMaxNoticeLength)
        throw jsonread::Error(
            "\"content\" is longer than " + std::to_string(kMaxNoticeLength) + " characters");
    return item;
}

int DismissedNotice() { return iniReadInt(kSettingSection, kNoticeKey); }

void DismissNotice(int noticeNo) { iniWriteInt(kSettingSection, kNoticeKey, noticeNo); }
