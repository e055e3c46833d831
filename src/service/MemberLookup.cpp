#include "MemberLookup.h"

#include "Addresses.h"
#include "Transport.h"
#include "base/JsonRead.h"

#include "base/ErrorManager.h"

#include <QRandomGenerator>

std::shared_ptr<TMemberInfo> TMemberInfo::Create() { return std::shared_ptr<TMemberInfo>(new TMemberInfo); }

// The worker has ended by now (it holds a reference until then), so this
// only joins a finished thread.
TMemberInfo::~TMemberInfo() = default;

QString TMemberInfo::result(const QString& field) const
{
    std::lock_guard<std::mutex> lock(m_resultMutex);
    return field;
}

void TMemberInfo::clearResults()
{
    std::lock_guard<std::mutex> lock(m_resultMutex);
    FMemberAge.clear();
    FMemberSex.clear();
    FMemLevelID.clear();
    FMemLevelName.clear();
    FMemLevelPoint.clear();
    FMemLevelStamp.clear();
}

void TMemberInfo::StartThread()
{
    WriteLog(QStringLiteral("[TMemberInfo.StartThread]"));
    if (sThread)
        return;
    std::shared_ptr<TMemberInfo> self = weak_from_this().lock();
    if (!self) {
        WriteLog(QStringLiteral("[TMemberInfo.StartThread] err : not created with TMemberInfo::Create"));
        return;
    }
    const QString name
        = QStringLiteral("MemberInfo_") + QString::number(QRandomGenerator::global()->bounded(100));
    sThread = std::make_unique<TSimpleThread>(self, name);
    WriteLog(QStringLiteral("[TMemberInfo.StartThread] Create"));
}

void TMemberInfo::EndThread()
{
    WriteLog(QStringLiteral("[TMemberInfo.EndThread]"));
    if (sThread) {
        sThread->Terminate();
        WriteLog(QStringLiteral("[TMemberInfo.EndThread] Terminate"));
    }
}

bool TMemberInfo::RunThreadBegin()
{
    // One lookup per object: the step after the finish notification ends the worker.
    if (isFinish)
        return false;
    WriteLog(QStringLiteral("[TMemberInfo.RunThreadBegin]"));
    GetMemberInfo();
    isFinish = true;
    WriteLog(QStringLiteral("[TMemberInfo.RunThreadBegin] isFinish"));
    return true;
}

MemberLookupReply ReadMemberLookupReply(const QString& reply)
{
    MemberLookupReply read;
    const nlohmann::json object = jsonread::parseObject(reply);
    read.found = jsonread::flag(object, "result");
    if (!read.found)
        return read;
    read.age = jsonread::text(object, "age");
    read.sex = jsonread::text(object, "sex");
    if (jsonread::has(object, "level_id")) {
        read.levelId = jsonread::text(object, "level_id");
        read.levelName = jsonread::text(object, "level_name");
        read.levelPoint = jsonread::text(object, "level_percent");
        read.levelStamp = QString::number(jsonread::integer(object, "level_percent"));
    }
    return read;
}

void TMemberInfo::RunThread()
{
    WriteLog(QStringLiteral("[TMemberInfo.RunThread]"));
    if (isFinish) {
        WriteLog(QStringLiteral("[TMemberInfo.RunThread] FOnFinish"));
        Q_EMIT OnFinish(this);
    }
}

bool TMemberInfo::GetMemberInfo()
{
    WriteLog(QStringLiteral("[TMemberInfo.GetMemberInfo]"));
    clearResults();
    const QString reply = HTTPS_GET_NEW(URL_PosInfo(FMemberPhone, FShopId));
    WriteLog(QStringLiteral("[TMemberInfo.GetMemberInfo] ") + reply);
    if (reply.isEmpty()) {
        MsgBox(kNetworkErrorMessage);
        return false;
    }
    try {
        const MemberLookupReply read = ReadMemberLookupReply(reply);
        if (read.found) {
            std::lock_guard<std::mutex> lock(m_resultMutex);
            FMemberAge = read.age;
            FMemberSex = read.sex;
            FMemLevelID = read.levelId;
            FMemLevelName = read.levelName;
            FMemLevelPoint = read.levelPoint;
            FMemLevelStamp = read.levelStamp;
        }
        return true;
    } catch (const std::exception& e) {
        clearResults();
        WriteLog(QStringLiteral("[TMemberInfo.GetMemberInfo] err : ") + QString::fromUtf8(e.what()));
        return false;
    }
}
