#pragma once
// The waiting icon: an 85 x 85 borderless tile above other windows. A click on
// its picture asks for the counter screen (or the login screen), its bar drags
// it (the place is kept in config.ini), its close button ends the program
// after a question. It hides itself before raising either event.
#include "Views.h"
#include "ui/widgets/WindowDrag.h"

#include <QPoint>
#include <memory>

class QTimer;

class TFm_Wait : public TWaitView {
    Q_OBJECT
public:
    explicit TFm_Wait(QWidget* parent = nullptr);
    ~TFm_Wait() override;

    // Handlers, public so that the controller's tests and the keyboard close
    // command reach the same code as the mouse.
    void FormActivate();
    void btn_exitClick();
    void img_bgClick();

    // Moves the window to the position saved in config.ini (see FormActivate).
    void restorePosition();
    // Writes the window's Top and Left to config.ini.
    void savePosition();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    // The bar, the close button and the logo (defined in the .cpp), each
    // with its name as objectName, as tests find it.
    struct Ui;
    std::unique_ptr<Ui> m_ui;

    void FormCreate();
    void Image1MouseDown(Qt::MouseButton button, QPoint pos);
    void Image1MouseMove(QPoint pos);
    void Image1MouseUp(Qt::MouseButton button, QPoint pos);
    void btn_exitMouseDown(Qt::MouseButton button);
    void btn_exitMouseUp(Qt::MouseButton button);

    // The system's move loop may run after startSystemMove() returns (X11):
    // the moves that follow are saved once they settle.
    bool m_systemMove = false;
    QTimer* m_saveAfterMove = nullptr;
    // Dragging by hand where the system offers no move loop.
    WindowDrag m_drag { this };
};
