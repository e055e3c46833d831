#pragma once
#include "base/ErrorManager.h"

// The real message boxes: modal, top-most, one OK button (or OK/Cancel), no
// picture (on the buttons neither), the buttons captioned in Korean as the
// system boxes of a Korean Windows are ("확인", "취소"), whatever translation
// Qt has loaded.
class WidgetMessagePresenter : public MessagePresenter {
public:
    void showMessage(const QString& caption, const QString& text) override;
    bool askOkCancel(const QString& caption, const QString& text, QObject* owner) override;
};
