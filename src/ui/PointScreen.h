#pragma once
// The counter screen of a point shop: the shared counter screen with the
// amount and point rows. The points proposed for an amount are a percentage
// of it (the shop's, or the member's level's), rounded as the shop is set up;
// the staff may overwrite them.
#include "CounterScreen.h"

#include <QPixmap>

class TFm_PointShop : public TFm_CounterShop {
    Q_OBJECT
public:
    explicit TFm_PointShop(QWidget* parent = nullptr);

    QLabel* Image3 = nullptr; // caption "금액"
    TNimboImgButtom* edit_price_bg = nullptr;
    QLineEdit* edit_price = nullptr;
    QLabel* Image4 = nullptr; // caption "포인트"
    TNimboImgButtom* edit_point_bg = nullptr;
    QLineEdit* edit_point = nullptr;

    // The percentage of the amount that becomes points for this customer.
    double CurPercent = 0;

    // Grid images of the member panel, loaded once per screen.
    QPixmap bmp_membtn; // "save_btn"
    QPixmap bmp_edit; // "point_edit_btn"

    // `dual`: the customer display's save, which shows no message of its own.
    bool SavePoint(bool dual);
    bool UsePoint();
    void edit_priceChange();
    void edit_pointChange();

protected:
    QLineEdit* amountTarget(QWidget* focused) const override;
    void clearAmountBox(QLineEdit* box) override;
    void clearAmounts() override;
    void phoneEntryCleared() override;
    bool amountGiven() override;
    void setRecordCount(const QString& count) override;
    QString amountDigits() const override;
    bool saveRequest() override { return SavePoint(false); }
    bool useRequest() override { return UsePoint(); }
    void applyMemberLevel(const TMemberInfo& info) override;
    void applyPickedLevel(const QString& entry) override;
    QString levelUnit() const override;
    QLineEdit* dualAmountBox() const override { return edit_point; }
    QString dualUnit() const override;
    bool dualSaveRequest() override { return SavePoint(true); }
    void focusStartBox() override;

private:
    // The percentage in force and the hint showing `hintText`.
    void setPercent(double percent, const QString& hintText);
    void shopPercent();
    void pickedMemberAmounts() override;
    void fillRequest();
    bool m_formattingPrice = false;
    bool m_formattingPoint = false;
};
