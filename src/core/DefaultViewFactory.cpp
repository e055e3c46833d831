#include "DefaultViewFactory.h"

#include "core/UWait.h"
#include "signin/ULogin.h"

TWaitView* DefaultViewFactory::createWait() { return new TFm_Wait(); }

TLoginView* DefaultViewFactory::createLogin() { return new TFm_Login(); }

// The counter screens, the benefit-use screen and the notice are not part
// of this build yet; the controller keeps the current view without them.
TCounterView* DefaultViewFactory::createStampShop() { return nullptr; }

TCounterView* DefaultViewFactory::createPointShop() { return nullptr; }

TBenefitView* DefaultViewFactory::createBenefitUse() { return nullptr; }

TNoticeView* DefaultViewFactory::createNotice() { return nullptr; }
