/*
 * Builds the keypad as a child of the screen, with each key a child of the keypad placed relative
 * to the top-left corner of all key positions, and masks the keypad to its keys. Digit and back
 * presses edit whatever box the target callback returns at that moment, while CLEAR only raises a
 * signal.
 */
#include "Keypad.h"

#include "logic/CounterChecks.h"
#include "ui/skin/Skin.h"
#include "ui/widgets/Named.h"
#include "ui/widgets/PictureButton.h"

#include <QLineEdit>
#include <QRegion>

#include <algorithm>

namespace {

// Puts the caret after the last character, so typing from the keyboard goes on at the end.
void caretToEnd(QLineEdit* edit) { edit->setCursorPosition(int(edit->text().size())); }

} // namespace

TKeypad::TKeypad(QWidget* screen, const Layout& layout, BackRule rule)
    : QWidget(screen)
    , m_rule(rule)
{
    setObjectName(QStringLiteral("keypad"));
    // The keypad spans its keys; the keys are placed in the screen's coordinates.
    QPoint origin = layout.clear;
    // The minimum is taken per coordinate: with clear at (10, 200) and the 1 key at (10, 50), the
    // origin is (10, 50), so the 1 key lands at (0, 0) in the keypad.
    for (const QPoint& p : layout.digits)
        origin = QPoint(std::min(origin.x(), p.x()), std::min(origin.y(), p.y()));
    origin = QPoint(std::min(origin.x(), layout.back.x()), std::min(origin.y(), layout.back.y()));
    const auto place = [&](const QString& label, QPoint at, const char* name) {
        return makeKey(label, at - origin, name);
    };
    // In reading order: 1 to 9, CLEAR, 0, <.
    const auto digit = [&](int d) {
        const QString label = QString::number(d);
        const QByteArray name = "btn_key" + QByteArray::number(d);
        TNimboImgButtom* key = place(label, layout.digits[d], name.constData());
        key->setToolTip(label);
        // A fast double tap raises clicked on the first release and doubleClicked on the second
        // press, so it types the digit twice; the release that ends it raises no click.
        const auto press = [this, d] { btn_keyClick(d); };
        connect(key, &TNimboImgButtom::clicked, this, press);
        connect(key, &TNimboImgButtom::doubleClicked, this, press);
    };
    for (int d = 1; d <= 9; ++d)
        digit(d);
    TNimboImgButtom* clear = place(QStringLiteral("CLEAR"), layout.clear, "btn_key_clear");
    digit(0);
    TNimboImgButtom* back = place(QStringLiteral("<"), layout.back, "btn_key_back");
    for (auto signal : { &TNimboImgButtom::clicked, &TNimboImgButtom::doubleClicked }) {
        connect(clear, signal, this, &TKeypad::clearClicked);
        // The signal goes out before the edit, so a handler still sees the text as it was.
        connect(back, signal, this, [this] {
            Q_EMIT backClicked();
            eraseLast();
        });
    }

    QRegion keys;
    // Each key has already taken its picture's size. Because the origin is the minimum, some key
    // touches x 0 and some key touches y 0, so the bounding rectangle's size is the keypad's size.
    for (const QWidget* key : findChildren<TNimboImgButtom*>())
        keys += key->geometry();
    setGeometry(QRect(origin, keys.boundingRect().size()));
    // The gaps between the keys belong to what lies under them (the body
    // that drags the window).
    setMask(keys);
}

TNimboImgButtom* TKeypad::makeKey(const QString& label, QPoint at, const char* name)
{
    auto* key = named(new TNimboImgButtom(this), name);
    key->setNormalImage(skin::keypadKey(label, skin::KeyState::Normal));
    // The hover and pressed pictures are drawn at their first use.
    key->setOverImage([label] { return skin::keypadKey(label, skin::KeyState::Hover); });
    key->setDownImage([label] { return skin::keypadKey(label, skin::KeyState::Pressed); });
    key->move(at);
    holdDownWhilePressed(key);
    key->setCursor(Qt::PointingHandCursor);
    return key;
}

void TKeypad::setTarget(std::function<QLineEdit*()> target) { m_target = std::move(target); }

void TKeypad::btn_keyClick(int digit)
{
    // With no callback or a null box, the press does nothing.
    QLineEdit* target = m_target ? m_target() : nullptr;
    if (!target)
        return;
    target->setText(target->text() + QString::number(digit));
    caretToEnd(target);
}

void TKeypad::eraseLast()
{
    QLineEdit* target = m_target ? m_target() : nullptr;
    if (!target)
        return;
    target->setText(counter::KeypadBack(target->text(), m_rule == BackRule::KeepLoneDash));
    caretToEnd(target);
}
