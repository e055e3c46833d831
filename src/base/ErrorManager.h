#pragma once
// The day's log file, the process-wide error manager and the user message box.
#include <QString>

class QObject;
#include <QStringList>

class TErrorManager {
public:
    // Creates the single instance when missing; a second call does nothing.
    static void UseErrorManager();
    static bool Exists();

    // Appends one line to the day's file. Never throws; a failure drops the
    // line and writes "Exception : ..." to the debugger channel.
    static void Log(const QString& Msg);

    // Posts a prepared report form (lines "name=value") to SendURL.
    // Implemented with the report sender.
    static void Send(const QStringList& LogList);

    static QString AppName();
    static void SetAppName(const QString& value);
    static QString SendURL();
    static void SetSendURL(const QString& value);
    // Always ends with a path separator.
    static QString LogPath();
    static void SetLogPath(const QString& value);

private:
    TErrorManager() = default;
};

// The line every Part writes. Safe from any thread.
void WriteLog(const QString& message);

// Shows the top-most OK message box (caption "펀칠리") and logs
// "[MsgBox] " + text once the user has closed it. The text is shown as plain
// text (never as HTML) and cut to 1,000 characters. From a worker thread the box
// is handed to the GUI thread and waited for.
void MsgBox(const QString& text);

// Asks an OK/Cancel question; true for OK. Same thread rules as MsgBox.
// `owner` is the window the box belongs to (shown over it, above it), or none.
bool MsgQuestion(const QString& caption, const QString& text, QObject* owner = nullptr);

// Where messages reach the user. The UI installs a real one; tests install a
// recording one.
class MessagePresenter {
public:
    virtual ~MessagePresenter() = default;
    virtual void showMessage(const QString& caption, const QString& text) = 0;
    virtual bool askOkCancel(const QString& caption, const QString& text, QObject* owner) = 0;
};

// Installs `presenter` (not owned); nullptr removes it. Without a presenter,
// messages go to the debugger channel and questions answer Cancel.
void setMessagePresenter(MessagePresenter* presenter);
MessagePresenter* messagePresenter();
