#pragma once
// The main of the demo service's benchmark programs: a Qt application for
// the service fixture and its clients, libcurl, then the registered benchmarks.
#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <curl/curl.h>

inline int runDemoBenchmarks(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    curl_global_init(CURL_GLOBAL_DEFAULT);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    curl_global_cleanup();
    return 0;
}
