#pragma once
// Where the program finds the service, its data folder and what it trusts.
// Built-in production values; the command line may replace them (tests, the
// demo). setting.ini never selects a service.
#include <QString>
#include <QStringList>

struct AppConfig {
    QString serviceUrl = QStringLiteral("https://api.punchly.co.kr"); // URL_Base
    QString wsUrl = QStringLiteral("wss://ws.punchly.co.kr"); // host of URL_WSS
    QString logUrl = QStringLiteral("http://log.punchly.co.kr"); // host of URL_Log
    QString updateFeed
        = QStringLiteral("http://update.punchly.co.kr/download/update/appcast_PunchlyPos2.xml");
    QString caFile; // extra CA certificate to trust (PEM)
    QString dataDir; // replaces the application-data root when set

    // Transport time-outs in milliseconds (tests shorten them).
    int httpsConnectTimeoutMs = 30000;
    int httpsIoTimeoutMs = 30000;
    int reportTimeoutMs = 5000;
    // The same exception (class, message and place) is reported once in this
    // time; the repeats are counted in its next report.
    int reportRepeatWindowMs = 60000;

    // Tablet WebSocket, in milliseconds (tests shorten them).
    int wsIoTimeoutMs = 30000; // read/write time-out, also the wait for a ping's answer
    int wsHeartbeatMs = 15000; // a ping while open
    int wsHeartbeatTimeoutMs = 120000; // a ping without answer this long drops the connection
    int wsConnectTimeoutMs = 90000; // a connect step gives up (past the watchdog's 60 s)
    int wsCheckIntervalMs = 10000; // Timer_conn
    int wsWatchdogIntervalMs = 3000; // Timer_reconn
    int wsAbandonMs = 60000; // the watchdog abandons an attempt counted past this
    // The tablet WebSocket module's file; empty: the one beside the program
    // (tests select the module built with the other socket).
    QString wsModulePath;
};

// The program's configuration (process-wide; set once at start).
AppConfig& appConfig();
// Replaces the configuration and hands the data-folder override to the OS layer.
void installAppConfig(const AppConfig& config);

struct CommandLine {
    bool first = false; // the first argument is exactly "first"
    AppConfig config;
    QStringList errors; // options that could not be read
};

// Reads the program's arguments (without the program name).
CommandLine parseCommandLine(const QStringList& arguments);

// <root>/Vendrix/PunchlyPos2, with the system's separators, no trailing one.
QString dataFolder();
QString settingIniPath(); // data folder + "setting.ini"
QString configIniPath(); // data folder + "config.ini"
QString logFolder(); // data folder + "log" + separator
