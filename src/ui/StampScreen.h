#pragma once
// The counter screen of a stamp-card shop: the shared counter screen with the
// stamp amount area (the count with "−" and "+", the stamp save and use
// requests and the benefit panel).
#include "CounterScreen.h"

#include <QStringList>

class StampAmountArea;

class TFm_StampShop : public TFm_CounterShop {
    Q_OBJECT
public:
    explicit TFm_StampShop(QWidget* parent = nullptr);

    // The benefit panel for a member's phone (as the service wrote it).
    void StampUse(const QString& phone);
    // Keys of the benefit panel's lines, in list order.
    const QStringList& stamp_benefit_list() const;

private:
    TFm_StampShop(StampAmountArea* area, QWidget* parent);
    StampAmountArea* m_stamp; // owned by the shared screen
};
