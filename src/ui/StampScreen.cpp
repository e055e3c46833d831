/*
 * Builds the stamp counter screen by giving a new stamp amount area to the shared counter screen,
 * and forwards the benefit-panel calls to that area.
 */
#include "StampScreen.h"

#include "StampAmountArea.h"

TFm_StampShop::TFm_StampShop(QWidget* parent)
    : TFm_StampShop(new StampAmountArea(), parent)
{
}

// The shared screen takes ownership of area, and m_stamp keeps a plain pointer to it for the
// stamp-only calls.
TFm_StampShop::TFm_StampShop(StampAmountArea* area, QWidget* parent)
    : TFm_CounterShop(QStringLiteral("TFm_StampShop"), std::unique_ptr<AmountArea>(area), parent)
    , m_stamp(area)
{
}

void TFm_StampShop::StampUse(const QString& phone) { m_stamp->StampUse(phone); }

const QStringList& TFm_StampShop::stamp_benefit_list() const { return m_stamp->benefitKeys(); }
