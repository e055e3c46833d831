#pragma once
// The background lookup of a member's age group, sex and level. One lookup
// per object: create it with Create(), set the shop id and the phone,
// connect OnFinish (with a receiver, so that a receiver destroyed during the
// lookup is never notified), then StartThread. OnFinish is raised once, on
// the GUI thread; the results are empty after any failure. The object stays
// alive until its worker has ended, however early the owner lets it go.
#include "base/WorkerThread.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <memory>
#include <mutex>

// The member lookup reply as the worker reads it. `found` is the reply's
// "result"; the level members stay empty when the reply has no "level_id".
struct MemberLookupReply {
    bool found = false;
    QString age, sex, levelId, levelName, levelPoint, levelStamp;
};
// Reads a member lookup reply; throws (jsonread::Error) when it is not one.
MemberLookupReply ReadMemberLookupReply(const QString& reply);

class TMemberInfo : public QObject, public IRunnable, public std::enable_shared_from_this<TMemberInfo> {
    Q_OBJECT
public:
    static std::shared_ptr<TMemberInfo> Create();
    ~TMemberInfo() override;

    // Inputs, set before StartThread.
    QString ShopId() const { return FShopId; }
    void SetShopId(const QString& value) { FShopId = value; }
    QString MemberPhone() const { return FMemberPhone; } // digits only
    void SetMemberPhone(const QString& value) { FMemberPhone = value; }

    // Results, complete when OnFinish is raised.
    QString MemberSex() const { return result(FMemberSex); }
    QString MemberAge() const { return result(FMemberAge); }
    QString MemberLevelName() const { return result(FMemLevelName); }
    QString MemberLevelID() const { return result(FMemLevelID); }
    QString MemberLevelPoint() const { return result(FMemLevelPoint); } // level_percent as text
    QString MemberLevelStamp() const
    {
        return result(FMemLevelStamp);
    } // level_percent as an integer, in decimal

    // Starts the lookup; a second call does nothing.
    void StartThread();
    // Asks the worker to stop after its current step; does not wait.
    void EndThread();

    // IRunnable steps, called by the worker only.
    bool RunThreadBegin() override;
    void RunThread() override;
    // The lookup itself (worker thread): true when a reply was obtained and read.
    bool GetMemberInfo();

Q_SIGNALS:
    // GUI thread; sender = this object.
    void OnFinish(TMemberInfo* sender);

private:
    TMemberInfo() = default;
    void clearResults();
    QString result(const QString& field) const;

    std::unique_ptr<TSimpleThread> sThread;
    std::atomic<bool> isFinish { false };
    QString FShopId;
    QString FMemberPhone;
    mutable std::mutex m_resultMutex;
    QString FMemberSex;
    QString FMemberAge;
    QString FMemLevelName;
    QString FMemLevelID;
    QString FMemLevelPoint;
    QString FMemLevelStamp;
};
