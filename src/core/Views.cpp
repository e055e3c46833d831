#include "Views.h"

#include "core/UWait.h"
#include "screens/UPointShop.h"
#include "screens/UStampShop.h"
#include "signin/ULogin.h"
#include "tools/UNotice.h"

TWaitView* TDefaultViewFactory::createWait() { return new TFm_Wait(); }

TLoginView* TDefaultViewFactory::createLogin() { return new TFm_Login(); }

TCounterView* TDefaultViewFactory::createStampShop() { return new TFm_StampShop(); }

TCounterView* TDefaultViewFactory::createPointShop() { return new TFm_PointShop(); }

// The benefit-use screen is not part of this build yet; the controller keeps
// the current view without it.

TBenefitView* TDefaultViewFactory::createBenefitUse() { return nullptr; }

TNoticeView* TDefaultViewFactory::createNotice() { return new TFm_Notice(); }
