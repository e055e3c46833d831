/*
 * Add drops every message it is given; nothing is kept.
 */
#include "uDebugWIn.h"

void TDebugWindow::Add(const QString& Data) { Q_UNUSED(Data); }
