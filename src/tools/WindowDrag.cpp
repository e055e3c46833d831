/*
 * Moves a top-level window by a drag on one of its widgets: through the platform's system move
 * when it is offered, otherwise by following the pointer from press to release.
 */
#include "WindowDrag.h"

#include <QWidget>
#include <QWindow>

bool WindowDrag::press(QWidget* handle, QPoint pos)
{
    QWindow* window = m_window->windowHandle();
    if (window && window->startSystemMove())
        return true;
    m_byHand = true;
    // The offset is measured inside the window, so follow keeps the pressed point under the
    // pointer.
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
