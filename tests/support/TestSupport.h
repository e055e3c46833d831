#pragma once
// Helpers shared by the test suites.
#include "base/ErrorManager.h"

#include <QDateTime>
#include <QEvent>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>

// Readable QString values in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace testsupport {

// Records every message and answers questions with `answer`.
class RecordingPresenter : public MessagePresenter {
public:
    void showMessage(const QString& caption, const QString& text) override;
    bool askOkCancel(const QString& caption, const QString& text, QObject* owner) override;
    QStringList messages() const;
    // The caption of each message, in the same order.
    QStringList captions() const;
    QStringList questions() const;
    // The owner handed with each question, in the same order.
    QList<QObject*> questionOwners() const;
    void clear();
    bool answer = true;
    // Called (on the GUI thread) after each message is recorded.
    std::function<void(const QString&)> onMessage;

private:
    mutable std::mutex m_mutex;
    QStringList m_messages;
    QStringList m_captions;
    QStringList m_questions;
    QList<QObject*> m_questionOwners;
};

void installPresenter(RecordingPresenter* presenter);
// The presenter installed by the test main.
RecordingPresenter& presenter();

// A fresh data folder for one test: the program's configuration points at it,
// the error manager logs into its "log" folder, the login record is cleared and
// the clock is real. Everything is restored when it goes out of scope.
class TempDataDir {
public:
    TempDataDir();
    ~TempDataDir();
    QString root() const { return m_dir.path(); }
    // <root>/Vendrix/PunchlyPos2
    QString dataFolder() const;
    QString logFolder() const;
    // Every line of today's log file (time stamps included), "" when missing.
    QStringList logLines() const;
    // Lines with the " >> " prefix removed.
    QStringList logMessages() const;
    void writeFile(const QString& relativePath, const QByteArray& bytes) const;
    QByteArray readFile(const QString& relativePath) const;

private:
    QTemporaryDir m_dir;
};

// Fixes the program's clock until the guard goes out of scope.
class FixedClock {
public:
    explicit FixedClock(const QDateTime& at);
    ~FixedClock();
    void set(const QDateTime& at);

private:
    std::shared_ptr<QDateTime> m_at;
};

// Makes every write of this process beyond `bytes` bytes into a file fail,
// as on a full disk, until the guard goes out of scope (POSIX; the signal
// such writes raise is ignored meanwhile). supported() is false elsewhere.
class FileSizeLimit {
public:
    explicit FileSizeLimit(qint64 bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    static bool supported();

private:
    struct Saved;
    std::unique_ptr<Saved> m_saved;
};

// Runs the event loop until `condition` holds or `timeoutMs` passes.
bool waitFor(const std::function<bool()>& condition, int timeoutMs = 5000);

// The text drawn in `area` of `image`: the box around its ink (pixels darker
// than a grid line, or strongly coloured) and how many lines it makes (runs
// of pixel rows with ink, separated by rows without).
struct Ink {
    QRect box;
    int lines = 0;
};
Ink inkIn(const QImage& image, const QRect& area);

} // namespace testsupport
