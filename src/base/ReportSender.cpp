#include "ReportSender.h"

#include "ErrorManager.h"
#include "SystemInfo.h"

#include <QMutex>
#include <QUrl>

namespace {
QMutex g_postMutex;
ReportPost g_post;
} // namespace

void setReportPost(ReportPost post)
{
    QMutexLocker lock(&g_postMutex);
    g_post = std::move(post);
}

QStringList ReportFields(
    const QString& shopId, const QString& method, const QString& msg, const QString& mode)
{
    return {
        QStringLiteral("class=PunchlyPos2"),
        QStringLiteral("mode=") + mode,
        QStringLiteral("shop_id=") + shopId,
        QStringLiteral("winos=") + GetOSProductName(),
        QStringLiteral("appver=") + GetProductVersion(),
        QStringLiteral("method=") + method,
        QStringLiteral("msg=") + msg,
    };
}

QByteArray EncodeReportForm(const QStringList& lines)
{
    QByteArray form;
    for (const QString& line : lines) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? line : line.left(eq);
        const QString value = eq < 0 ? QString() : line.mid(eq + 1);
        if (!form.isEmpty())
            form.append('&');
        form.append(name.toUtf8());
        form.append('=');
        form.append(QUrl::toPercentEncoding(value));
    }
    return form;
}

void SendLog(const QString& shopId, const QString& method, const QString& msg, const QString& mode)
{
    TErrorManager::Send(ReportFields(shopId, method, msg, mode));
    WriteLog(QStringLiteral("[SendLog] ") + msg);
}

void TErrorManager::Send(const QStringList& LogList)
{
    if (!Exists())
        return;
    ReportPost post;
    {
        QMutexLocker lock(&g_postMutex);
        post = g_post;
    }
    const QString error
        = post ? post(SendURL(), EncodeReportForm(LogList)) : QStringLiteral("no report sender installed");
    if (!error.isEmpty())
        Log(QStringLiteral("[SendError LogList] Exception : ") + error);
}
