#pragma once
#include <QString>

// Opens `url` in the browser in private mode; a message when no browser starts.
void ShowBrowser(const QString& url);
