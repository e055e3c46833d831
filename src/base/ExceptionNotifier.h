#pragma once
// Exception tracking and the exception report. Every C++ exception thrown in
// the process, on any thread, caught later or not, is handed to the
// registered notifiers at the moment it is thrown. Notifications run one at a
// time in the process; an exception thrown while a notifier runs on the same
// thread is not notified again. Faults of the operating system end the
// process after their report is written to a pending file, which the next
// start sends.
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

struct TExceptionInfo {
    // The exception's type name as the source spells it ("std::out_of_range").
    QString className;
    // what() of a std::exception, blanks around it removed.
    QString message;
    bool hasMessage = false;
    // Code address of the throw.
    quintptr address = 0;
    bool isOS = false;
    // Return addresses of the callers of the throwing code, innermost first.
    std::vector<quintptr> frames;
};

using TExceptionNotifier = std::function<void(const TExceptionInfo&)>;

namespace exceptiontracking {

// Starts and stops handing thrown exceptions to the notifiers.
void Start();
void Stop();
// Registers a notifier; returns its id for RemoveNotifier. Notifiers must not
// let exceptions escape (any that do are dropped).
int AddNotifier(TExceptionNotifier notifier);
// Unregisters it, waiting for a notification in progress on another thread.
void RemoveNotifier(int id);

} // namespace exceptiontracking

// Where a code address comes from. Without debug information for it the three
// names are empty and the line is 0.
struct TSourceLocation {
    QString module;
    QString procedure;
    QString unit; // the source file's name
    int line = 0;
    QString path; // the source file as the debug information names it
};
TSourceLocation LookupSourceLocation(quintptr codeAddress);

// Class names that are never reported (compared exactly; subclasses are).
const QStringList& NeverReportedClasses();

// The report text: "ShopId : ", the headline, the address line and one line
// per caller frame with a module, from the throw outwards up to the first
// frame built from the program's own sources, each ended by CR LF.
QString ExceptionReportText(const QString& shopId, const TExceptionInfo& e);
// "Exception <class>[: <message>][ (OS Exception)]"
QString ExceptionHeadline(const TExceptionInfo& e);

// The notifier: reports `e` for the shop `shopId` with SendLog in mode "err",
// with the class name as "method", unless the class is never reported. The
// same exception (headline and place) is reported once within
// AppConfig::reportRepeatWindowMs; its next report counts the repeats held
// back meanwhile.
void LogException(const TExceptionInfo& e, const QString& shopId);

// The file an operating-system fault leaves for the next start.
QString PendingReportPath();
// Arms the fault handler with the log folder and the pending file.
void InstallFaultReport();
// Sends the report a fault left for the shop `shopId` (once: the file is
// removed first). True when one was sent.
bool SendPendingReport(const QString& shopId);
