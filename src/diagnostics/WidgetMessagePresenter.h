#pragma once
#include "ErrorManager.h"

// The real message boxes: modal, top-most, one OK button (or OK/Cancel).
class WidgetMessagePresenter : public MessagePresenter {
public:
    void showMessage(const QString& caption, const QString& text) override;
    bool askOkCancel(const QString& caption, const QString& text) override;
};
