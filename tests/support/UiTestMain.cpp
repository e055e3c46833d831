// gtest entry of the widget suites: the program's application object on the
// offscreen platform (no display needed) and the recording message presenter.
#include "TestSupport.h"
#include "ui/PunchlyApplication.h"

#include "base/ReportSender.h"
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
    const int status = RUN_ALL_TESTS();
    // Nothing of the report thread may run while the statics go.
    StopReports(0);
    return status;
}
