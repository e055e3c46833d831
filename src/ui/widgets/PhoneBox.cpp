/*
 * Rewrites the box's text into FormatPhone's form only when it differs, then puts the caret at the
 * end.
 */
#include "PhoneBox.h"

#include "base/TextHelpers.h"

#include <QLineEdit>

void FormatPhoneBox(QLineEdit* box, bool& busy)
{
    if (busy || !box)
        return;
    busy = true;
    const QString formatted = FormatPhone(box->text());
    if (formatted != box->text())
        box->setText(formatted);
    box->setCursorPosition(int(box->text().size()));
    busy = false;
}
