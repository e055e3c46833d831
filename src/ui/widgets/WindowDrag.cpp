/*
 * Moves a window by a drag on one of its handles, first asking the platform for a system move and,
 * where that is refused, following the pointer by hand. Handles are either picture buttons wired
 * through attach or widgets whose mouse events are passed to handleEvent.
 */
#include "WindowDrag.h"

#include "PictureButton.h"

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

bool WindowDrag::press(QWidget* handle, QPoint pos)
{
    QWindow* window = m_window->windowHandle();
    if (window && window->startSystemMove())
        return true;
    m_byHand = true;
    // This is the press point in window coordinates; follow keeps it under the pointer by moving
    // the window to the pointer's global position minus this offset.
    m_offset = handle->mapTo(m_window, pos);
    return false;
}

void WindowDrag::follow(QWidget* handle, QPoint pos)
{
    if (m_byHand)
        m_window->move(handle->mapToGlobal(pos) - m_offset);
}

bool WindowDrag::release(QWidget* handle, QPoint pos)
{
    if (!m_byHand)
        return false;
    follow(handle, pos);
    m_byHand = false;
    return true;
}

void WindowDrag::attach(TNimboImgButtom* handle)
{
    QObject::connect(
        handle, &TNimboImgButtom::mousePressed, handle, [this, handle](Qt::MouseButton b, QPoint pos) {
            if (b == Qt::LeftButton)
                press(handle, pos);
        });
    QObject::connect(
        handle, &TNimboImgButtom::mouseMoved, handle, [this, handle](QPoint pos) { follow(handle, pos); });
    QObject::connect(handle, &TNimboImgButtom::mouseReleased, handle,
        [this, handle](Qt::MouseButton, QPoint pos) { release(handle, pos); });
}

bool WindowDrag::handleEvent(QWidget* handle, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() != Qt::LeftButton)
            return false;
        press(handle, e->position().toPoint());
        return true;
    }
    // Moves are consumed only during a hand drag, and a release only when it ends one.
    case QEvent::MouseMove:
        if (!m_byHand)
            return false;
        follow(handle, static_cast<QMouseEvent*>(event)->position().toPoint());
        return true;
    case QEvent::MouseButtonRelease:
        return release(handle, static_cast<QMouseEvent*>(event)->position().toPoint());
    default:
        return false;
    }
}
