#pragma once
// The amount area of a stamp-card shop's counter screen: the stamp count
// ("−", the count box, "+"), the stamp save and use requests, and the
// benefit panel that a member row's use-benefit cell opens.
#include "AmountArea.h"
#include "logic/StampBenefit.h"

#include <QStringList>
#include <memory>

class StampAmountArea : public AmountArea {
public:
    StampAmountArea();
    ~StampAmountArea() override;

    void buildControls(CounterHost& host) override;
    void buildPanels() override;
    QLineEdit* keypadBox(QWidget* focused) const override;
    void clearBox(QLineEdit* box) override;
    void clear() override;
    void memberPicked() override;
    void memberBenefitClick(const QString& phone) override { StampUse(phone); }
    bool amountGiven() override;
    void setRecordCount(const QString& count) override;
    QString amountDigits() const override;
    bool save(bool dual) override { return SaveStamp(dual); }
    bool use() override { return UseStamp(); }
    void applyMemberLevel(const TMemberInfo& info) override;
    void applyPickedLevel(const QString& entry) override;
    QString levelUnit() const override;
    QLineEdit* dualBox() const override;
    QString dualUnit() const override { return levelUnit(); }

    // ---- Operations (names as in the log lines) ----------------------------
    // `dual`: the customer display's save, which shows no message of its own.
    bool SaveStamp(bool dual);
    bool UseStamp();
    void btn_minusClick();
    void btn_plusClick();
    // The benefit panel for `phone` (the member's phone as the service wrote it).
    void StampUse(const QString& phone);
    void StampUse_View(const QVector<stampbenefit::Line>& lines);
    void btn_stampuseClick();
    void btn_stampusecloseClick();
    void BtnEnable(bool show);

    // Keys of the benefit panel's lines, in list order.
    const QStringList& benefitKeys() const { return stamp_benefit_list; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Controls;
    std::unique_ptr<Controls> ui;
    QStringList stamp_benefit_list;
    // The panel's line texts, in list order.
    QStringList m_benefitTexts;
};
