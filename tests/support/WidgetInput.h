#pragma once
// Mouse input for widget tests, sent as a hand gives it.
#include <QEvent>
#include <QObject>
#include <QPoint>
#include <QString>

#include <gtest/gtest.h>

class QWidget;

namespace testsupport {

// Sends one mouse event of `type` at `pos` (local to `w`) with the buttons
// `held`; presses and releases are of the left button. Unlike QTest's, a
// move carries the held buttons, as a drag needs.
void mouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButtons held);

// Drags by `handle` as a hand does: a left press at `grab` (local to the
// handle), a move halfway with the button held, the release at `by` from the
// grab, then a move back without a button. Each position is given where the
// handle then lies, since a window dragged by hand moves it along.
void dragBy(QWidget* handle, QPoint grab, QPoint by);

// The child of `parent` (at any depth) of type T named `name`: windows keep
// their controls private, so tests reach them by object name. Null, with a
// test failure, when there is none.
template <class T> T* child(QObject* parent, const char* name)
{
    T* found = parent ? parent->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    if (!found)
        ADD_FAILURE() << "no " << T::staticMetaObject.className() << " named " << name;
    return found;
}

} // namespace testsupport
