#pragma once
// The notices the service publishes to shops: which one to show, and the
// marker of the last one the shop chose not to see again.
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

#include "base/LoginInfo.h"

// The setting.ini key of the dismissed-notice marker (section PunchlyPos2).
inline const QString kNoticeKey = settingkeys::Notice.key();

// The longest notice shown (characters of HTML); a longer one is refused as
// unreadable rather than laid out on the GUI thread.
constexpr qsizetype kMaxNoticeLength = 1024 * 1024;

struct TNoticeItem {
    int no = 0;
    QString content; // HTML text
};

// The newest notice of a noticeList reply (the first node of "edges"), or
// nothing when the list is empty. Throws jsonread::Error when the reply is
// not shaped like one, the notice has no content (missing, null or blank) or
// it is longer than kMaxNoticeLength.
std::optional<TNoticeItem> NewestNotice(const nlohmann::json& noticeList);

// The marker ("Notice", 0 when missing or unreadable) and its write.
int DismissedNotice();
void DismissNotice(int noticeNo);
