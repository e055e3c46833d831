#pragma once
// The counter screen of a point shop: the shared counter screen with the
// point amount area (the amount and point rows, the points proposed at the
// percentage in force, the point save and use requests).
#include "CounterScreen.h"

class PointAmountArea;

class TFm_PointShop : public TFm_CounterShop {
    Q_OBJECT
public:
    explicit TFm_PointShop(QWidget* parent = nullptr);

    // The percentage of the amount that becomes points for this customer.
    double CurPercent() const;

private:
    TFm_PointShop(PointAmountArea* area, QWidget* parent);
    PointAmountArea* m_point; // owned by the shared screen
};
