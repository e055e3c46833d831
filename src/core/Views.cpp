#include "Views.h"

#include "core/UWait.h"
#include "screens/UBenefitUse.h"
#include "screens/UStampShop.h"
#include "signin/ULogin.h"
#include "tools/UNotice.h"

TWaitView* TDefaultViewFactory::createWait() { return new TFm_Wait(); }

TLoginView* TDefaultViewFactory::createLogin() { return new TFm_Login(); }

TCounterView* TDefaultViewFactory::createStampShop() { return new TFm_StampShop(); }

// The point screen is not part of this build yet; the controller keeps the
// current view without it.

TCounterView* TDefaultViewFactory::createPointShop() { return nullptr; }

TBenefitView* TDefaultViewFactory::createBenefitUse() { return new TFm_BenefitUse(); }

TNoticeView* TDefaultViewFactory::createNotice() { return new TFm_Notice(); }
