#pragma once
// How the counter screens report a transaction to the customer tablet. The
// program installs the tablet channel's senders at start; tests install
// recording ones. While none are installed nothing is sent (the tablet
// channel is not part of that program).
#include <QString>
#include <functional>

struct CounterTabletSenders {
    std::function<void(const QString& phone, const QString& count)> Save_OK;
    std::function<void(const QString& phone)> Save_Cancel;
    std::function<void(const QString& phone, const QString& count, const QString& name)> Use_OK;
    std::function<void(const QString& phone)> Use_Cancel;
};

void installCounterTablet(const CounterTabletSenders& senders);
const CounterTabletSenders& counterTablet();
