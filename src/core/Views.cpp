#include "Views.h"

#include "core/UWait.h"
#include "signin/ULogin.h"
#include "tools/UNotice.h"

TWaitView* TDefaultViewFactory::createWait() { return new TFm_Wait(); }

TLoginView* TDefaultViewFactory::createLogin() { return new TFm_Login(); }

// The counter screens and the benefit-use screen are not part of this build
// yet; the controller keeps the current view without them.
TCounterView* TDefaultViewFactory::createStampShop() { return nullptr; }

TCounterView* TDefaultViewFactory::createPointShop() { return nullptr; }

TBenefitView* TDefaultViewFactory::createBenefitUse() { return nullptr; }

TNoticeView* TDefaultViewFactory::createNotice() { return new TFm_Notice(); }
