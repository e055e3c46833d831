/*
 * Holds the single process-wide configuration, fills it from command-line options, and builds the
 * data-folder paths from the OS layer's application-data root. installAppConfig copies a
 * configuration in and passes its dataDir to that layer, which dataFolder then asks for the root.
 */
#include "AppConfig.h"

#include "TextHelpers.h"
#include "platform/Platform.h"

#include <QDir>

AppConfig& appConfig()
{
    // A function-local static is built on the first call, and every later call returns that same
    // object.
    static AppConfig config;
    return config;
}

void installAppConfig(const AppConfig& config)
{
    appConfig() = config;
    platform::setAppDataRootOverride(config.dataDir);
}

CommandLine parseCommandLine(const QStringList& arguments)
{
    CommandLine cl;
    // Only the very first argument can be "first"; in any other position it is ignored.
    if (!arguments.isEmpty() && arguments.first() == QStringLiteral("first"))
        cl.first = true;
    struct Option {
        const char* name;
        QString AppConfig::*field;
    };
    static const Option options[] = {
        { "--service-url", &AppConfig::serviceUrl },
        { "--ws-url", &AppConfig::wsUrl },
        { "--log-url", &AppConfig::logUrl },
        { "--update-feed", &AppConfig::updateFeed },
        { "--ca-file", &AppConfig::caFile },
        { "--data-dir", &AppConfig::dataDir },
    };
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        for (const Option& o : options) {
            const QString name = QString::fromLatin1(o.name);
            if (a == name) {
                // When a name is the last argument it has no value, so it is recorded in errors
                // and its field keeps the built-in value.
                if (i + 1 < arguments.size())
                    cl.config.*(o.field) = arguments[++i];
                else
                    cl.errors << name;
            } else if (a.startsWith(name + QLatin1Char('='))) {
                cl.config.*(o.field) = a.mid(name.size() + 1);
            }
        }
    }
    for (QString* url : { &cl.config.serviceUrl, &cl.config.wsUrl, &cl.config.logUrl })
        *url = WithoutTrailingSlash(*url);
    return cl;
}

QString dataFolder()
{
    // cleanPath collapses doubled separators, so a root of "C:/x/" still yields
    // ".../x/Vendrix/PunchlyPos2".
    return QDir::toNativeSeparators(
        QDir::cleanPath(platform::appDataRoot() + QStringLiteral("/Vendrix/PunchlyPos2")));
}

QString settingIniPath() { return dataFolder() + platform::pathSeparator() + QStringLiteral("setting.ini"); }

QString configIniPath() { return dataFolder() + platform::pathSeparator() + QStringLiteral("config.ini"); }

QString logFolder()
{
    return dataFolder() + platform::pathSeparator() + QStringLiteral("log") + platform::pathSeparator();
}
