/*
 * Opens the address in a private browser window with small caches, trying the first two platform
 * browser candidates in turn and telling the user when neither starts.
 */
#include "Browser.h"

#include "ErrorManager.h"
#include "Redaction.h"
#include "platform/Platform.h"

#include <QStringList>

void ShowBrowser(const QString& url)
{
    // The address carries the access token; the log keeps only a redacted form.
    WriteLog(QStringLiteral("[ShowBrowser] ") + RedactUrlSecrets(url));
    const QStringList args = { QStringLiteral("--media-cache-size=1"), QStringLiteral("--disk-cache-size=1"),
        QStringLiteral("--incognito"), url };
    const QStringList browsers = platform::browserCandidates();
    // value(0) and value(1) give an empty string when the candidate list is shorter, instead of
    // indexing past its end.
    const int res1 = platform::launch(browsers.value(0), args);
    // Only a result above 32 counts as started; any other is logged and the next candidate is
    // tried.
    if (res1 > 32)
        return;
    WriteLog(QStringLiteral("[ShowBrowser] fail res 1 : ") + QString::number(res1));
    const int res2 = platform::launch(browsers.value(1), args);
    if (res2 > 32)
        return;
    WriteLog(QStringLiteral("[ShowBrowser] fail res 2 : ") + QString::number(res2));
    MsgBox(QStringLiteral("크롬 전용 페이지 입니다. 크롬을 설치해주세요."));
}
