#pragma once
// The benefit window the controller shows when the customer tablet asks to
// use stamp-card benefits: the member's number and the chosen benefits; the
// staff confirms them all (one request each, reported to the tablet) or
// cancels. Created once, refilled at every request, shown or not.
#include "Views.h"
#include "base/Records.h"
#include "ui/widgets/WindowDrag.h"

#include <memory>

class TFm_BenefitUse : public TBenefitView {
    Q_OBJECT
public:
    explicit TFm_BenefitUse(QWidget* parent = nullptr);
    ~TFm_BenefitUse() override;

    // Takes the request and refills the window at once: a request arriving
    // while the window is up replaces what it shows and what 확인 redeems.
    void setCustomerInfo(const TCustomerInfo& info) override;

    TCustomerInfo cInfo;

    void FormShow();
    void btn_exitClick();
    void btn_cancelClick();
    void btn_confirmClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The controls (defined in the .cpp), each with its name as objectName,
    // as tests find it.
    struct Ui;
    std::unique_ptr<Ui> m_ui;
    // Dragging by the whole picture.
    WindowDrag m_drag { this };
};
