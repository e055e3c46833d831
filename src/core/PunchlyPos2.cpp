// Program entry. Kept thin: everything lives in the libraries.
#include "core/AppConfig.h"
#include "diagnostics/WidgetMessagePresenter.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const CommandLine cl = parseCommandLine(app.arguments().mid(1));
    installAppConfig(cl.config);
    WidgetMessagePresenter presenter;
    setMessagePresenter(&presenter);
    return 0;
}
