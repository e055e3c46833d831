/*
 * Thin wrappers that hand each system query to the platform layer; only IsAutoRunSet adds a rule,
 * counting a present but empty value as not set.
 */
#include "SystemInfo.h"

#include "platform/Platform.h"

QString GetProductVersion() { return platform::productVersion(); }

QString GetOSProductName() { return platform::osProductName(); }

QString GetCommonDesktopPath() { return platform::commonDesktopPath(); }

bool IsAutoRunSet(const QString& name)
{
    QString value;
    return platform::readRunValue(name, &value) && !value.isEmpty();
}

void WriteRunValue(const QString& name, const QString& value)
{
    // The platform layer keeps the value to one line.
    platform::writeRunValue(name, value);
}
