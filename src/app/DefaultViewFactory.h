#pragma once
// The program's real views, made for the controller. Part of the program's
// composition root (next to its entry): the view library never names the
// concrete windows it is driven by.
#include "ui/Views.h"

class DefaultViewFactory : public TViewFactory {
public:
    TWaitView* createWait() override;
    TLoginView* createLogin() override;
    TCounterView* createStampShop() override;
    TCounterView* createPointShop() override;
    TBenefitView* createBenefitUse() override;
    TNoticeView* createNotice() override;
};
