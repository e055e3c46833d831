/*
 * Builds the point counter screen: a new point amount area goes to the shared counter screen, and
 * CurPercent reads that area's current percentage.
 */
#include "PointScreen.h"

#include "PointAmountArea.h"

TFm_PointShop::TFm_PointShop(QWidget* parent)
    : TFm_PointShop(new PointAmountArea(), parent)
{
}

TFm_PointShop::TFm_PointShop(PointAmountArea* area, QWidget* parent)
    : TFm_CounterShop(QStringLiteral("TFm_PointShop"), std::unique_ptr<AmountArea>(area), parent)
    , m_point(area)
{
}

double TFm_PointShop::CurPercent() const { return m_point->CurPercent; }
