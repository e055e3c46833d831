#pragma once
// The counter screen of a stamp-card shop: the shared counter screen with the
// stamp count area ("−", the count box, "+") and the stamp save and use
// requests.
#include "CounterScreen.h"
#include "logic/StampBenefit.h"

#include <QPixmap>

class QLabel;
class QListWidget;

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

    // ---- Benefit panel (inside Panel_Benefit) ------------------------------
    QWidget* Panel_StampUse = nullptr;
    TNimboImgButtom* img_stampuse_title = nullptr; // title bar, drags the window
    QLabel* lb_phone_stampuse = nullptr;
    TNimboImgButtom* btn_stampuseclose = nullptr;
    QListWidget* cb_stampuse = nullptr;
    QLabel* lb_stampuse_note = nullptr;
    TNimboImgButtom* btn_stampuse_cancel = nullptr; // "취소"
    TNimboImgButtom* btn_stampuse = nullptr; // "확인"

    // `phone`: the member's phone as the service wrote it.
    void StampUse(const QString& phone);
    void StampUse_View(const QVector<stampbenefit::Line>& lines);
    void btn_stampuseClick();
    void btn_stampusecloseClick();
    void BtnEnable(bool show);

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
    void pickedMemberAmounts() override;
    void memberBenefitClick(const QString& phone) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    QLineEdit* dualAmountBox() const override { return edit_stamp; }
    QString dualUnit() const override { return levelUnit(); }
    bool dualSaveRequest() override { return SaveStamp(true); }

private:
    void fillRequest();
    void buildBenefitPanel();
    // The panel's lines and their texts, in list order.
    QStringList m_benefitTexts;
};
