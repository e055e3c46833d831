#pragma once
// The main of a benchmark program that runs against the local demo service:
// starts it, points the program's configuration at it, signs in as the stamp
// shop and runs the registered benchmarks. The caller creates the Qt
// application first (on the offscreen platform unless one is chosen).
#include "base/AppConfig.h"
#include "base/LoginInfo.h"
#include "support/DemoService.h"
#include "support/TestSupport.h"

#include <benchmark/benchmark.h>
#include <cstdio>

inline int runAgainstDemoService(int argc, char** argv, testsupport::DemoService*& service)
{
    testsupport::DemoService demo;
    if (!demo.started()) {
        fprintf(stderr, "demo service did not start: %s\n", qPrintable(demo.startError()));
        return 1;
    }
    service = &demo;
    testsupport::TempDataDir dir;
    AppConfig config = appConfig();
    demo.applyTo(config);
    installAppConfig(config);
    TLoginInfo::Instance().ShopId = QStringLiteral("1001");
    TLoginInfo::Instance().Token = demo.tokenFor(QStringLiteral("1001"));

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    service = nullptr;
    return 0;
}
