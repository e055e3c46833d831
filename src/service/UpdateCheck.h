#pragma once
// The update check: a thin binding to the update library, loaded at run time
// by name, whose four outcome callbacks become one change event with a state.
// The library may call back on a thread of its own; OnChange is always raised
// on the thread that owns this object (the GUI thread).
#include <QObject>
#include <QString>

class QLibrary;

enum class TCallbackState { cbFound, cbNotFound, cbCancelled, cbError };

// "cbFound", "cbNotFound", "cbCancelled" or "cbError".
QString CallbackStateName(TCallbackState state);

class TAppUpdate : public QObject {
    Q_OBJECT
public:
    // Loads the update library ("WinSparkle": the program's folder first, then
    // the system's search path). A missing library is not an error: every
    // call then does nothing and init() answers false.
    explicit TAppUpdate(QObject* parent = nullptr);
    // Loads the library at `libraryPath` instead (tests).
    TAppUpdate(const QString& libraryPath, QObject* parent);
    ~TAppUpdate() override;

    bool loaded() const;

    // Configures the library: company "Orvane", `AppName`, `AppVersion`, no
    // automatic checks, the feed `AppCastURL`, the four callbacks. False when
    // the library is not loaded.
    bool init(const QString& AppName, const QString& AppVersion, const QString& AppCastURL);
    // Starts the check with the library's own user interface; returns at once.
    void CheckAndInstall();

    // The last outcome.
    TCallbackState OnState() const { return FOnState; }

    // The library's file name without prefix or suffix.
    static QString libraryBaseName();

Q_SIGNALS:
    // Raised after every outcome; Sender is this object.
    void OnChange(QObject* Sender);

private:
    void load(const QString& path);
    void deliver(TCallbackState state);
    static void onFound();
    static void onNotFound();
    static void onCancelled();
    static void onError();
    static void dispatch(TCallbackState state);

    QLibrary* m_library = nullptr;
    TCallbackState FOnState = TCallbackState::cbNotFound;
};
