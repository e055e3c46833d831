#pragma once
// Pictures of the windows at the benchmark's states, to compare the look
// before and after a change (docs/latency.md: ImageMagick's compare).
#include "support/DemoService.h"

namespace latency {

// Saves PNG pictures of the icon, the stamp and the point screen, the
// member grid, the history popup and the settings dialog with its save log
// into `folder`; false when a state could not be reached.
bool grabWindows(testsupport::DemoService& service, const QString& folder, const QString& memberSuffix,
    const QString& historyPhone);

} // namespace latency
