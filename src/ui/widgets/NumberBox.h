#pragma once
// A number box takes digits only, whatever brings them: a key, the input
// method (a Korean keyboard is usually in Hangul mode, whose composed
// letters arrive as input-method text), a paste or a drop. Separators the
// program writes itself (the phone's dashes, the amount's commas) stay, but
// are never typed.
#include <QString>

class QLineEdit;

void KeepDigits(QLineEdit* box, const QString& separators = QString());

// `text` without what a number box does not hold.
QString NumberBoxText(const QString& text, const QString& separators);
