#pragma once
// The messages the program sends to the customer tablet through the shop's
// WebSocket. Each sender checks the connection first (WSS_CheckOpen shows the
// "connection lost" message and sends nothing when it is not open), logs the
// JSON text under "[scMsg]" and sends it as one text message. Values are the
// callers' texts: phone digits without hyphens, counts as decimal digits.
#include <QString>

bool WSS_CheckOpen();

void WSS_Save_OK(const QString& phone, const QString& point);
void WSS_Save_Cancel(const QString& phone);
void WSS_Use_OK(const QString& phone, const QString& point, const QString& name);
void WSS_Use_Cancel(const QString& phone);
void WSS_Temp_Save(const QString& point);
void WSS_Temp_Cancel();
