#pragma once
// The data module: the program's non-visual components that outlive every
// view. It holds the WebSocket client of the tablet connection.
#include <QObject>

class TDM : public QObject {
    Q_OBJECT
public:
    // The program creates one, before the controller.
    explicit TDM(QObject* parent = nullptr);
    ~TDM() override;

    // The data module of the program; null before it is created.
    static TDM* instance();
};

// Shorthand for TDM::instance().
inline TDM* DM() { return TDM::instance(); }
