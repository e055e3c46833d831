#pragma once
#include <QString>

// Sink of a debug message window the program never opens: everything sent
// here is discarded, so nothing in the program builds text for it.
class TDebugWindow {
public:
    static void Add(const QString& Data);
};
