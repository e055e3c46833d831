#pragma once
// The counter screen of a stamp-card shop: the shared counter screen with the
// stamp count area ("−", the count box, "+") and the stamp save and use
// requests.
#include "screens/UCounterShop.h"

#include <QPixmap>

class TFm_StampShop : public TFm_CounterShop {
    Q_OBJECT
public:
    explicit TFm_StampShop(QWidget* parent = nullptr);

    TNimboImgButtom* btn_minus = nullptr;
    TNimboImgButtom* btn_plus = nullptr;
    TNimboImgButtom* img_stamp = nullptr;
    QLineEdit* edit_stamp = nullptr;

    // Grid images of the member panel, loaded once per screen.
    QPixmap bmp_membtn; // "save_btn"
    QPixmap bmp_usebtn; // "use_btn"
    QPixmap bmp_edit; // "stamp_edit_btn"

    // `dual`: the customer display's save, which shows no message of its own.
    bool SaveStamp(bool dual);
    bool UseStamp();
    void btn_minusClick();
    void btn_plusClick();

protected:
    QLineEdit* amountTarget(QWidget* focused) const override;
    void clearAmountBox(QLineEdit* box) override;
    void clearAmounts() override;
    bool amountGiven() override;
    void setRecordCount(const QString& count) override;
    QString amountDigits() const override;
    bool saveRequest() override { return SaveStamp(false); }
    bool useRequest() override { return UseStamp(); }
    void applyMemberLevel(const TMemberInfo& info) override;
    void applyPickedLevel(const QString& entry) override;
    QString levelUnit() const override;
    QLineEdit* dualAmountBox() const override { return edit_stamp; }
    QString dualUnit() const override { return levelUnit(); }
    bool dualSaveRequest() override { return SaveStamp(true); }

private:
    void fillRequest();
};
