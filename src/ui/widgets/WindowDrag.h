#pragma once
// Dragging a frameless window by one of its pictures: the system's move loop
// where the system offers one, by hand (following the pointer) otherwise.
#include <QPoint>

class QEvent;
class QWidget;
class TNimboImgButtom;

class WindowDrag {
public:
    explicit WindowDrag(QWidget* window)
        : m_window(window)
    {
    }

    // A left press on `handle` at `pos` (local to the handle). True when the
    // system's move loop took the drag over; otherwise the window follows the
    // pointer until the release.
    bool press(QWidget* handle, QPoint pos);
    // A move on `handle` during a drag by hand.
    void follow(QWidget* handle, QPoint pos);
    // The release; true when it ended a drag by hand.
    bool release(QWidget* handle, QPoint pos);

    // Makes a picture button a drag handle: its left press, its moves and its
    // release drive the drag.
    void attach(TNimboImgButtom* handle);
    // For a plain widget watched by an event filter: drives the drag from its
    // mouse events. True when the event was the drag's (a left press, or a
    // move or the release of a drag by hand), which the filter then eats.
    bool handleEvent(QWidget* handle, QEvent* event);

private:
    QWidget* m_window;
    bool m_byHand = false;
    QPoint m_offset; // the grab point, relative to the window
};
