#include "DefaultViewFactory.h"

#include "core/UWait.h"
#include "screens/UPointShop.h"
#include "screens/UStampShop.h"
#include "signin/ULogin.h"
#include "tools/UNotice.h"

TWaitView* DefaultViewFactory::createWait() { return new TFm_Wait(); }

TLoginView* DefaultViewFactory::createLogin() { return new TFm_Login(); }

TCounterView* DefaultViewFactory::createStampShop() { return new TFm_StampShop(); }

TCounterView* DefaultViewFactory::createPointShop() { return new TFm_PointShop(); }

// The benefit-use screen is not part of this build yet; the controller keeps
// the current view without it.

TBenefitView* DefaultViewFactory::createBenefitUse() { return nullptr; }

TNoticeView* DefaultViewFactory::createNotice() { return new TFm_Notice(); }
