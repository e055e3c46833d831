#pragma once
// What the program knows of the system it runs on: its version, the OS
// name, the all-users desktop and the start-with-the-system value.
#include <QString>

QString GetProductVersion();
QString GetOSProductName();
QString GetCommonDesktopPath();
// True when the start-with-the-system value `name` is present and not empty.
bool IsAutoRunSet(const QString& name);
// Writes the start-with-the-system value (line breaks removed); failures are ignored.
void WriteRunValue(const QString& name, const QString& value);
