// gtest entry of the widget-free suites: a GUI application object on the
// offscreen platform (the busy pointer is Qt Gui's) and the recording message
// presenter.
#include "TestSupport.h"

#include "base/ReportSender.h"
#include "service/Transport.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QGuiApplication app(argc, argv);
    testsupport::RecordingPresenter presenter;
    testsupport::installPresenter(&presenter);
    installReportPost();
    const int status = RUN_ALL_TESTS();
    // Nothing of the report thread may run while the statics go.
    StopReports(0);
    return status;
}
