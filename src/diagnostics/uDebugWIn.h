#pragma once
#include <QString>

// Sink of a debug message window the program never opens: everything sent
// here is discarded.
class TDebugWindow {
public:
    static void Add(const QString& Data);
};
