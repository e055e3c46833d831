/*
 * Discards every message passed to Add; nothing is kept or shown.
 */
#include "DebugWindow.h"

void TDebugWindow::Add(const QString& Data) { Q_UNUSED(Data); }
