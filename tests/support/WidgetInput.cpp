/*
 * Builds synthetic mouse events and sends them straight to a widget. A drag is built from them
 * with its points fixed in global coordinates, and each point is mapped into the handle's local
 * ones only as its event is sent.
 */
#include "WidgetInput.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>

namespace testsupport {

void mouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButtons held)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    // The global position comes from w's current place, so it follows a window that has already
    // moved.
    QMouseEvent e(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

void dragBy(QWidget* handle, QPoint grab, QPoint by)
{
    const QPoint start = handle->mapToGlobal(grab);
    const auto at = [handle](QPoint global) { return handle->mapFromGlobal(global); };
    mouse(handle, QEvent::MouseButtonPress, grab, Qt::LeftButton);
    mouse(handle, QEvent::MouseMove, at(start + by / 2), Qt::LeftButton);
    mouse(handle, QEvent::MouseButtonRelease, at(start + by), Qt::NoButton);
    mouse(handle, QEvent::MouseMove, at(start), Qt::NoButton);
}

} // namespace testsupport
