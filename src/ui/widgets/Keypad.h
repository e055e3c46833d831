#pragma once
// The on-screen keypad of the login and counter screens: the digits 1 to 9
// in three rows, then "CLEAR", 0 and "<". A digit key types its digit at the
// end of the box the screen names, the back key takes the last character
// away by the screen's rule, and CLEAR is the screen's own. The keys never
// take the focus, so the box that had it keeps it. Each digit key carries its
// digit as its hint; every key shows the hand, and a click and a double click
// alike run the key's action, so that every press counts.
#include <QPoint>
#include <QWidget>

#include <functional>

class QLineEdit;
class TNimboImgButtom;

class TKeypad : public QWidget {
    Q_OBJECT
public:
    // Where each key lies, in the coordinates of the screen that holds the keypad.
    struct Layout {
        QPoint digits[10]; // by digit
        QPoint clear;
        QPoint back;
    };
    // What the back key does after taking the last character: a dash left at
    // the end goes too (the counter screens), or goes unless it is all that
    // is left (the login screen).
    enum class BackRule { DropDash, KeepLoneDash };

    // The keys are named btn_key0 .. btn_key9, btn_key_clear and btn_key_back.
    TKeypad(QWidget* screen, const Layout& layout, BackRule rule);

    // The box the keys write into, asked at every press.
    void setTarget(std::function<QLineEdit*()> target);

    // A digit key: the digit at the end, the caret after it.
    void btn_keyClick(int digit);
    // The back key's edit of the target.
    void eraseLast();

Q_SIGNALS:
    // The back key, before its edit (a screen's log line comes first).
    void backClicked();
    // The CLEAR key: what it clears is the screen's.
    void clearClicked();

private:
    TNimboImgButtom* makeKey(const QString& label, QPoint at, const char* name);

    std::function<QLineEdit*()> m_target;
    BackRule m_rule;
};
