#pragma once
// Base64 decoding for token parts: the URL alphabet ("-", "_") and the
// standard one ("+", "/") both decode; trailing "=" padding is optional.
#include <QByteArray>
#include <QString>

// The decoded bytes; `ok` false (and empty bytes) when `text` is not Base64.
QByteArray Base64Decode(const QString& text, bool* ok = nullptr);
