#pragma once
// Gives a control, as it is made, its object name: the name the layout and
// the log lines use, by which tests reach the controls a window keeps private.
#include <QObject>
#include <QString>

template <class W> W* named(W* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}
