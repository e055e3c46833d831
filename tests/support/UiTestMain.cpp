// gtest entry of the widget suites: the program's application object on the
// offscreen platform (no display needed) and the recording message presenter.
#include "TestSupport.h"
#include "ui/PunchlyApplication.h"

#include "service/Transport.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    TPunchlyApplication app(argc, argv);
    testsupport::RecordingPresenter presenter;
    testsupport::installPresenter(&presenter);
    installReportPost();
    return RUN_ALL_TESTS();
}
