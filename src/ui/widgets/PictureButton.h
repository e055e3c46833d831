#pragma once
// The picture button of every screen: one of four images by mouse state and
// `Down`, an optional centred caption, and a hint shown as soon as the pointer
// enters. It never takes the keyboard focus.
#include <QFont>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <functional>

enum class TNimboMouseStatus { NMouseNone, NMouseMove, NMouseDown };

class TNimboImgButtom : public QWidget {
    Q_OBJECT
public:
    explicit TNimboImgButtom(QWidget* parent = nullptr);

    QPixmap normalImage() const { return FBitmap; }
    QPixmap overImage() const;
    QPixmap downImage() const;
    QPixmap disableImage() const { return FBitmapDisable; }
    // Shows the new image at once.
    void setNormalImage(const QPixmap& image);
    // Stored only; shown at the next change of state.
    void setOverImage(const QPixmap& image);
    void setDownImage(const QPixmap& image);
    // The same, drawn by `draw` when first needed: states a button may never
    // show (hover, pressed) cost nothing until then.
    void setOverImage(std::function<QPixmap()> draw);
    void setDownImage(std::function<QPixmap()> draw);
    void setDisableImage(const QPixmap& image);

    QString caption() const { return FCaption; }
    void setCaption(const QString& caption);
    QFont captionFont() const { return FFont; }
    void setCaptionFont(const QFont& font);

    bool down() const { return FDown; }
    // True clears `Down` on the other buttons of the same window with the
    // same non-zero group index.
    void setDown(bool down);
    int groupIndex() const { return FGroupIndex; }
    void setGroupIndex(int index);

    // The button's own Enabled (a disabled parent leaves it as it is). Also
    // reached through QWidget::setEnabled; this one refreshes the picture
    // even when the parent's state hides the change.
    bool enabledSetting() const { return FEnabled; }
    void setEnabled(bool enabled);

    // On (the default): the button takes the size of the picture it shows.
    bool autoSize() const { return m_autoSize; }
    void setAutoSize(bool on);

    TNimboMouseStatus mouseStatus() const { return FMouseStatus; }
    // The picture currently shown, caption included (null before any image).
    QPixmap picture() const { return m_picture; }

    QSize sizeHint() const override;

Q_SIGNALS:
    void clicked();
    void doubleClicked();
    void mousePressed(Qt::MouseButton button, QPoint pos);
    void mouseMoved(QPoint pos);
    void mouseReleased(Qt::MouseButton button, QPoint pos);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void RefreshImage();
    void DrawCaption();
    void showPicture(const QPixmap& picture);

    QPixmap FBitmapDisplay;
    QPixmap FBitmap;
    mutable QPixmap FBitmapOver; // mutable: drawn at first use by the getters
    mutable QPixmap FBitmapDown;
    QPixmap FBitmapDisable;
    // Draw the over and down images at their first use (then cleared).
    mutable std::function<QPixmap()> m_drawOver;
    mutable std::function<QPixmap()> m_drawDown;
    TNimboMouseStatus FMouseStatus = TNimboMouseStatus::NMouseNone;
    QFont FFont;
    QString FCaption;
    bool FEnabled = true;
    bool FDown = false;
    int FGroupIndex = 0;

    QPixmap m_picture;
    bool m_autoSize = true;
    // The release that ends a double click is not a second click.
    bool m_releaseEndsDoubleClick = false;
};

// A picture button at x, y showing `normal` (also while hovered) and `down`
// while held or down.
TNimboImgButtom* makeImageButton(QWidget* parent, const QPixmap& normal, const QPixmap& down, int x, int y);
// An invisible area that takes clicks.
TNimboImgButtom* makeClickArea(QWidget* parent, const QRect& area);
// Shows the pressed picture while the left button is held (keys, "−", "+").
void holdDownWhilePressed(TNimboImgButtom* button);
