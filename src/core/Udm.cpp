/*
 * The first TDM constructed becomes the shared instance until its destruction.
 */
#include "Udm.h"

namespace {
TDM* g_dm = nullptr;
}

TDM::TDM(QObject* parent)
    : QObject(parent)
{
    if (!g_dm)
        g_dm = this;
}

TDM::~TDM()
{
    if (g_dm == this)
        g_dm = nullptr;
}

TDM* TDM::instance() { return g_dm; }
