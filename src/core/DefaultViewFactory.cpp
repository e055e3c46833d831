#include "DefaultViewFactory.h"

#include "core/UWait.h"
#include "screens/UBenefitUse.h"
#include "screens/UStampShop.h"
#include "signin/ULogin.h"
#include "tools/UNotice.h"

TWaitView* DefaultViewFactory::createWait() { return new TFm_Wait(); }

TLoginView* DefaultViewFactory::createLogin() { return new TFm_Login(); }

TCounterView* DefaultViewFactory::createStampShop() { return new TFm_StampShop(); }

// The point screen is not part of this build yet; the controller keeps the
// current view without it.

TCounterView* DefaultViewFactory::createPointShop() { return nullptr; }

TBenefitView* DefaultViewFactory::createBenefitUse() { return new TFm_BenefitUse(); }

TNoticeView* DefaultViewFactory::createNotice() { return new TFm_Notice(); }
