#pragma once
// The phone entry's rule, shared by the counter screens and the customer
// display: every change of its text, typed or programmatic, is replaced by
// the dashed form and the caret goes to the end.
class QLineEdit;

// Call from the box's change handler; `busy` (one per box) stops the change
// that the reformatting itself causes.
void FormatPhoneBox(QLineEdit* box, bool& busy);
