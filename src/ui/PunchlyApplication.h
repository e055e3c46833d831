#pragma once
// The program's application object. An exception that escapes an event
// handler is caught here and handed to the installed handler (the
// controller's FExceptionEvent) instead of tearing through the event loop:
// no dialog is shown and the program keeps running.
#include <QApplication>

#include <exception>
#include <functional>

class TPunchlyApplication : public QApplication {
    Q_OBJECT
public:
    using ExceptionEvent = std::function<void(QObject* sender, std::exception_ptr error)>;

    TPunchlyApplication(int& argc, char** argv);

    // Replaces the handler; an empty one consumes the exception silently.
    static void setExceptionEvent(ExceptionEvent handler);

    bool notify(QObject* receiver, QEvent* event) override;
};
