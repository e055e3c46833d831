#pragma once
// The operating-system layer. Everything that differs between Windows and
// POSIX systems lives behind these functions; callers never use #ifdef.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <functional>

namespace platform {

// The per-user application-data root (%APPDATA%, $XDG_DATA_HOME or
// ~/.local/share). A non-empty override (the --data-dir option) replaces it.
QString appDataRoot();
void setAppDataRootOverride(const QString& root);

// The all-users desktop folder; empty where the system has none.
QString commonDesktopPath();

// The per-user start-with-the-system entry called `name`.
// Present and not empty means on. Writing an empty value keeps the entry.
// Line breaks in a written value are removed here, where the entry is made.
bool readRunValue(const QString& name, QString* value);
bool writeRunValue(const QString& name, const QString& value);

// The operating system's product name as the system reports it.
QString osProductName();

// The program's product version ("2.0.0.0" in this release): the version
// resource's "ProductVersion" on Windows (empty when missing), the build's
// project version elsewhere.
QString productVersion();

// The debugger output channel (OutputDebugString; standard error elsewhere).
void debugOutput(const QString& text);
// Tests: receive debugger output instead of the system channel (empty restores).
void setDebugOutputHook(std::function<void(const QString&)> hook);

// Starts `program` with `arguments` (maximised where the system supports it).
// Returns a launch result in the Windows convention: above 32 is success.
int launch(const QString& program, const QStringList& arguments);

// The browser executables to try, in order, for the admin page.
QStringList browserCandidates();

// Text as the log file stores it: the system ANSI code page on Windows,
// UTF-8 elsewhere.
QByteArray encodeLogText(const QString& text);

// Replaces the file at `path` with `bytes` through a temporary file beside
// it. The old file is replaced only when every byte was written, flushed and
// synced; otherwise it keeps its content, the temporary file goes and
// `error` (when given) says why. Folders are not created.
bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// Opens `file` (its name set) with `mode` only when it is a regular file: a
// FIFO, device or socket put in place of one of the program's files would
// otherwise block the open or feed the reader forever. Never blocks; false
// with `error` set ("not a regular file", or the system's reason) otherwise.
bool openRegularFile(QFile& file, QIODevice::OpenMode mode, QString* error);

// The system's trusted root certificates as PEM, where the system keeps them
// in a store of its own (Windows); empty elsewhere (the TLS library reads the
// system's bundle file itself).
QByteArray systemRootCertificatesPem();

// The path separator used when building folder paths.
QChar pathSeparator();

// Whether `path` is rooted the way folder creation requires: a drive letter
// ("C:") on Windows, a leading "/" elsewhere.
bool isRootedPath(const QString& path);

} // namespace platform

// ---- Single instance, restart, top-most placement -------------------------
namespace platform {

// Makes this process the only running instance for `lockName` (narrowed to
// `scope` when it is not empty, for example a replaced data folder).
// True: this process is the first; `onBringForward` runs on the GUI thread
// each time a later start asks for the running instance.
// False: another instance runs (or the lock could not be made); the request
// has been handed to it. The caller ends without showing anything.
bool acquireSingleInstance(
    const QString& lockName, const QString& scope, std::function<void()> onBringForward);
// Gives the lock up (before a restart and at the end of the program).
void releaseSingleInstance();
// Lets the bring-forward request reach this process from processes of lower
// privilege; does nothing where the system has no such filter.
void allowBringForwardRequest();
// Starts the program's own executable anew with `arguments`.
bool startSelf(const QStringList& arguments);
// Puts the window `windowId` above other windows without moving, resizing or
// activating it. False where the system offers no such call (the window's
// stay-on-top flag then does the work).
bool placeTopMost(quintptr windowId);

} // namespace platform

// ---- Exception tracking and operating-system faults ------------------------
#include <exception>
#include <typeinfo>

namespace platform {

// A C++ exception at the moment it is thrown, before any handler runs.
struct RaisedException {
    // The thrown object's type; null where the runtime does not tell it.
    const std::type_info* type = nullptr;
    // The thrown object seen as a std::exception when it is one, else null.
    const std::exception* standard = nullptr;
    // The code address of the throw.
    quintptr address = 0;
};
using RaiseObserver = void (*)(const RaisedException& raised);

// Every C++ exception thrown afterwards, on any thread and whether or not it
// is caught later, is shown to `observer` on the throwing thread before it
// unwinds (a hook on the runtime's throw path). Null stops it.
void setRaiseObserver(RaiseObserver observer);

// The file name of the loaded module (executable or library) that holds the
// code address; empty when none does.
QString moduleNameOf(quintptr address);

// Memory access, arithmetic and illegal-instruction faults: the handler
// appends a log line to the day's file in `logFolder` and writes
// `pendingFile` (the report's class name on the first line, then the
// headline ending in " (OS Exception)" and the address line), using only
// calls that are safe in a fault, then ends the process with the fault's
// default outcome. The paths are taken now; calling it again replaces them.
void installFaultHandler(const QString& logFolder, const QString& pendingFile);
// The libraries loaded since, for the handler's module names (libraries
// loaded at first use: libcurl, OpenSSL, the tablet's module). Nothing to do
// where the handler looks modules up at the fault itself (Windows).
void refreshFaultModules();

} // namespace platform
