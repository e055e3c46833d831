/*
 * Supplies the default screen of each view kind by creating a new instance of the matching screen
 * class on every call; nothing is cached, so two calls give two separate screens.
 */
#include "DefaultViewFactory.h"

#include "core/UWait.h"
#include "screens/UBenefitUse.h"
#include "screens/UPointShop.h"
#include "screens/UStampShop.h"
#include "signin/ULogin.h"
#include "tools/UNotice.h"

TWaitView* DefaultViewFactory::createWait() { return new TFm_Wait(); }

TLoginView* DefaultViewFactory::createLogin() { return new TFm_Login(); }

TCounterView* DefaultViewFactory::createStampShop() { return new TFm_StampShop(); }

TCounterView* DefaultViewFactory::createPointShop() { return new TFm_PointShop(); }

TBenefitView* DefaultViewFactory::createBenefitUse() { return new TFm_BenefitUse(); }

TNoticeView* DefaultViewFactory::createNotice() { return new TFm_Notice(); }
