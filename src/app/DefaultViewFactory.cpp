/*
 * Each create method allocates a new concrete window with new and hands it back through its
 * abstract view type. Every call makes a fresh object, so each call site gets its own window and
 * receives a raw pointer with no owner set here.
 */
#include "DefaultViewFactory.h"

#include "ui/BenefitWindow.h"
#include "ui/LoginScreen.h"
#include "ui/NoticeWindow.h"
#include "ui/PointScreen.h"
#include "ui/StampScreen.h"
#include "ui/WaitingIcon.h"

TWaitView* DefaultViewFactory::createWait() { return new TFm_Wait(); }

TLoginView* DefaultViewFactory::createLogin() { return new TFm_Login(); }

TCounterView* DefaultViewFactory::createStampShop() { return new TFm_StampShop(); }

TCounterView* DefaultViewFactory::createPointShop() { return new TFm_PointShop(); }

TBenefitView* DefaultViewFactory::createBenefitUse() { return new TFm_BenefitUse(); }

TNoticeView* DefaultViewFactory::createNotice() { return new TFm_Notice(); }
