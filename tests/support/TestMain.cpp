// gtest entry of the widget-free suites: a GUI application object on the
// offscreen platform (the busy pointer is Qt Gui's) and the recording message
// presenter.
#include "TestSupport.h"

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
    return RUN_ALL_TESTS();
}
