#pragma once
// The amount area of a point shop's counter screen: the amount and point
// rows. The points proposed for an amount are a percentage of it (the
// shop's, or the member's level's), rounded as the shop is set up; the staff
// may overwrite them.
#include "AmountArea.h"

#include <memory>

class PointAmountArea : public AmountArea {
public:
    PointAmountArea();
    ~PointAmountArea() override;

    void buildControls(CounterHost& host) override;
    void created() override { shopPercent(); }
    QLineEdit* keypadBox(QWidget* focused) const override;
    QLineEdit* startBox() const override;
    void clearBox(QLineEdit* box) override;
    void clear() override;
    void phoneEntryCleared() override;
    void memberPicked() override;
    bool amountGiven() override;
    void setRecordCount(const QString& count) override;
    QString amountDigits() const override;
    bool save(bool dual) override { return SavePoint(dual); }
    bool use() override { return UsePoint(); }
    void applyMemberLevel(const TMemberInfo& info) override;
    void applyPickedLevel(const QString& entry) override;
    QString levelUnit() const override;
    QLineEdit* dualBox() const override;
    QString dualUnit() const override;

    // ---- Operations (names as in the log lines) ----------------------------
    // `dual`: the customer display's save, which shows no message of its own.
    bool SavePoint(bool dual);
    bool UsePoint();
    void edit_priceChange();
    void edit_pointChange();

    // The percentage of the amount that becomes points for this customer.
    double CurPercent = 0;

private:
    // The percentage in force and the hint showing `hintText`.
    void setPercent(double percent, const QString& hintText);
    void shopPercent();
    const TCustomerInfo& fillRequest();

    struct Controls;
    std::unique_ptr<Controls> ui;
    bool m_formattingPrice = false;
    bool m_formattingPoint = false;
};
