#include "PictureButton.h"

#include "ui/skin/Skin.h"

#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QToolTip>

TNimboImgButtom::TNimboImgButtom(QWidget* parent)
    : QWidget(parent)
    , FFont(skin::captionFont(12))
{
    resize(40, 24);
    setFocusPolicy(Qt::NoFocus);
    // Move events without a pressed button drive the hover image.
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover, false);
}

void TNimboImgButtom::setNormalImage(const QPixmap& image)
{
    FBitmap = image;
    FBitmapDisplay = FBitmap;
    RefreshImage();
}

void TNimboImgButtom::setOverImage(const QPixmap& image)
{
    m_drawOver = nullptr;
    FBitmapOver = image;
}

void TNimboImgButtom::setDownImage(const QPixmap& image)
{
    m_drawDown = nullptr;
    FBitmapDown = image;
}

void TNimboImgButtom::setOverImage(std::function<QPixmap()> draw)
{
    FBitmapOver = QPixmap();
    m_drawOver = std::move(draw);
}

void TNimboImgButtom::setDownImage(std::function<QPixmap()> draw)
{
    FBitmapDown = QPixmap();
    m_drawDown = std::move(draw);
}

namespace {
QPixmap drawnOnce(QPixmap& image, std::function<QPixmap()>& draw)
{
    if (draw) {
        image = draw();
        draw = nullptr;
    }
    return image;
}
} // namespace

QPixmap TNimboImgButtom::overImage() const { return drawnOnce(FBitmapOver, m_drawOver); }

QPixmap TNimboImgButtom::downImage() const { return drawnOnce(FBitmapDown, m_drawDown); }

void TNimboImgButtom::setDisableImage(const QPixmap& image) { FBitmapDisable = image; }

void TNimboImgButtom::setCaption(const QString& caption)
{
    FCaption = caption;
    RefreshImage();
}

void TNimboImgButtom::setCaptionFont(const QFont& font)
{
    FFont = font;
    RefreshImage();
}

void TNimboImgButtom::setDown(bool down)
{
    FDown = down;
    // A group spans the whole window the button sits in, whatever panel
    // holds each button; buttons of another window are not in it.
    QWidget* owner = window();
    if (down && FGroupIndex != 0 && owner != this) {
        const auto buttons = owner->findChildren<TNimboImgButtom*>();
        for (TNimboImgButtom* other : buttons) {
            if (other != this && other->window() == owner && other->FGroupIndex == FGroupIndex
                && other->FDown)
                other->setDown(false);
        }
    }
    RefreshImage();
}

void TNimboImgButtom::setEnabled(bool enabled)
{
    QWidget::setEnabled(enabled);
    FEnabled = enabled;
    RefreshImage();
}

void TNimboImgButtom::setGroupIndex(int index)
{
    if (FGroupIndex != index)
        FGroupIndex = index;
}

void TNimboImgButtom::setAutoSize(bool on)
{
    m_autoSize = on;
    if (on && !m_picture.isNull())
        resize(m_picture.size());
}

QSize TNimboImgButtom::sizeHint() const { return m_picture.isNull() ? QSize(40, 24) : m_picture.size(); }

void TNimboImgButtom::RefreshImage()
{
    switch (FMouseStatus) {
    case TNimboMouseStatus::NMouseNone:
    case TNimboMouseStatus::NMouseDown:
        FBitmapDisplay = FDown ? downImage() : FBitmap;
        break;
    case TNimboMouseStatus::NMouseMove:
        FBitmapDisplay = FDown ? downImage() : overImage();
        break;
    }
    // No image for this state: keep showing what is there.
    if (FBitmapDisplay.isNull())
        return;
    if (FEnabled || FBitmapDisable.isNull())
        showPicture(FBitmapDisplay);
    else
        showPicture(FBitmapDisable);
    DrawCaption();
}

void TNimboImgButtom::showPicture(const QPixmap& picture)
{
    m_picture = picture; // implicit sharing: drawing the caption detaches the copy
    if (m_autoSize)
        resize(m_picture.size());
    update();
}

void TNimboImgButtom::DrawCaption()
{
    if (FCaption.isEmpty() || m_picture.isNull())
        return;
    const QFontMetrics fm(FFont);
    const int textWidth = fm.horizontalAdvance(FCaption);
    const int textHeight = fm.height();
    // Integer division truncates toward zero, as the layout expects.
    const int x = (m_picture.width() - textWidth) / 2;
    const int y = (m_picture.height() - textHeight) / 2;
    QPainter p(&m_picture);
    p.setFont(FFont);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(x, y + fm.ascent(), FCaption);
}

void TNimboImgButtom::paintEvent(QPaintEvent*)
{
    if (m_picture.isNull())
        return;
    QPainter p(this);
    p.drawPixmap(0, 0, m_picture);
}

void TNimboImgButtom::mousePressEvent(QMouseEvent* event)
{
    m_releaseEndsDoubleClick = false;
    if (event->button() == Qt::LeftButton) {
        FMouseStatus = TNimboMouseStatus::NMouseDown;
        RefreshImage();
    }
    Q_EMIT mousePressed(event->button(), event->position().toPoint());
}

void TNimboImgButtom::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double click: a press plus the double-click event,
    // and its release raises no click of its own.
    mousePressEvent(event);
    m_releaseEndsDoubleClick = true;
    Q_EMIT doubleClicked();
}

void TNimboImgButtom::mouseMoveEvent(QMouseEvent* event)
{
    if (FMouseStatus == TNimboMouseStatus::NMouseNone) {
        FMouseStatus = TNimboMouseStatus::NMouseMove;
        RefreshImage();
        if (!toolTip().isEmpty())
            QToolTip::showText(event->globalPosition().toPoint(), toolTip(), this);
    }
    Q_EMIT mouseMoved(event->position().toPoint());
}

void TNimboImgButtom::mouseReleaseEvent(QMouseEvent* event)
{
    const bool left = event->button() == Qt::LeftButton;
    if (left && FMouseStatus != TNimboMouseStatus::NMouseNone) {
        FMouseStatus = TNimboMouseStatus::NMouseMove;
        RefreshImage();
    }
    // A release handler may delete the button (a screen closing itself), so
    // the click is decided first and raised only while the button lives.
    const bool click = left && !m_releaseEndsDoubleClick && rect().contains(event->position().toPoint());
    m_releaseEndsDoubleClick = false;
    QPointer<TNimboImgButtom> self(this);
    Q_EMIT mouseReleased(event->button(), event->position().toPoint());
    if (self && click)
        Q_EMIT clicked();
}

void TNimboImgButtom::leaveEvent(QEvent* event)
{
    FMouseStatus = TNimboMouseStatus::NMouseNone;
    RefreshImage();
    QWidget::leaveEvent(event);
}

void TNimboImgButtom::changeEvent(QEvent* event)
{
    // A disabled parent stops the mouse input but leaves the button's own
    // Enabled, and so its picture, as it is; only its own setting counts.
    if (event->type() == QEvent::EnabledChange) {
        FEnabled = !testAttribute(Qt::WA_ForceDisabled);
        RefreshImage();
    }
    QWidget::changeEvent(event);
}

TNimboImgButtom* makeImageButton(QWidget* parent, const QPixmap& normal, const QPixmap& down, int x, int y)
{
    auto* b = new TNimboImgButtom(parent);
    b->setNormalImage(normal);
    b->setOverImage(normal);
    b->setDownImage(down);
    b->move(x, y);
    return b;
}

TNimboImgButtom* makeClickArea(QWidget* parent, const QRect& area)
{
    auto* b = new TNimboImgButtom(parent);
    b->setAutoSize(false);
    b->setGeometry(area);
    return b;
}

void holdDownWhilePressed(TNimboImgButtom* button)
{
    QObject::connect(button, &TNimboImgButtom::mousePressed, button, [button](Qt::MouseButton b, QPoint) {
        if (b == Qt::LeftButton)
            button->setDown(true);
    });
    QObject::connect(button, &TNimboImgButtom::mouseReleased, button,
        [button](Qt::MouseButton, QPoint) { button->setDown(false); });
}
