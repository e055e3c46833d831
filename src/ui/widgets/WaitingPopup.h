#pragma once
// The waiting popup of the counter screens (Panel_DualPopup): it covers the
// body while the customer enters the number, on the customer display (the
// monitor way: the hint and both buttons) or on the tablet (the box lower,
// cancel only), and shows the amount and the number entered so far.
#include <QWidget>

class QLabel;
class TNimboImgButtom;

class TWaitingPopup : public QWidget {
    Q_OBJECT
public:
    // Over the body of `screen`, hidden. `pointRight`: where the amount's
    // number ends (the unit follows it).
    TWaitingPopup(QWidget* screen, int pointRight);

    // Shows the popup for the monitor way (`dual`) or the tablet way with the
    // amount and its unit; the number starts at "010-" (monitor) or "-".
    void present(bool dual, const QString& amount, const QString& unit);
    // The number the customer has entered.
    QString phone() const;
    void setPhone(const QString& phone);

Q_SIGNALS:
    // "적립 취소" and "적립 처리".
    void cancelClicked();
    void confirmClicked();

private:
    QLabel* bg_info = nullptr;
    QLabel* lb_dualpopup_point = nullptr;
    QLabel* lb_point = nullptr;
    QLabel* lb_dualpopup_phone = nullptr;
    QLabel* img_text = nullptr;
    TNimboImgButtom* btn_dualpopup_cancel = nullptr;
    TNimboImgButtom* btn_dualpopup_confirm = nullptr;
    int m_pointRight;
};
