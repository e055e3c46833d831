#pragma once
// The one place the program reads the wall clock, so that tests can fix it
// (log file names, token expiry).
#include <QDateTime>
#include <functional>

namespace appclock {

// Local date and time now (or the fixed time a test installed).
QDateTime now();
// Seconds since the Unix epoch now.
qint64 nowSecs();

// Tests: replace the clock; an empty function restores the real one.
void setSource(std::function<QDateTime()> source);

} // namespace appclock
