/*
 * Builds a drop-down from three widgets: a picture button showing the face, a caption label over
 * it, and a list widget. The list is a child of the screen, not of the picker, so it can hang
 * below the face outside the picker's own rectangle. Clicks on the face and on the list are routed
 * to faceClicked and entryClicked. toggle shows or hides the list; takeCurrent closes it and
 * copies the chosen row's text, or the default caption, into the label.
 */
#include "DropDownPicker.h"

#include "ui/skin/Skin.h"
#include "ui/widgets/CaptionLabel.h"
#include "ui/widgets/Named.h"
#include "ui/widgets/PictureButton.h"

#include <QListWidget>

TDropDownPicker::TDropDownPicker(
    QWidget* screen, const Names& names, const QRect& face, const QString& defaultCaption)
    : QWidget(screen)
    , m_defaultCaption(defaultCaption)
{
    setGeometry(face);
    const QPixmap picture = skin::dropFace(face.size());
    m_face = named(makeImageButton(this, picture, picture, 0, 0), names.face);
    m_face->setCursor(Qt::PointingHandCursor);

    m_caption = named(new TCaptionLabel(defaultCaption, this), names.caption);
    m_caption->setFont(skin::captionFont(16));
    m_caption->setAlignment(Qt::AlignCenter);
    // The caption starts 6 px in and ends 16 px before the right edge, so it stays clear of the
    // arrow drawn 12 px from that edge: a 200 px face gives x 6..184.
    m_caption->setGeometry(6, 0, face.width() - 22, face.height());
    m_caption->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(skin::textDark().name()));
    // The face under the caption takes its clicks.
    m_caption->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_list = named(new QListWidget(screen), names.list);
    // Placed at face.bottom(), the face's last pixel row, with height 0 until setListHeight sizes
    // it.
    m_list->setGeometry(face.x(), face.bottom(), face.width(), 0);
    m_list->setFont(skin::captionFont(16));
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setUniformItemSizes(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setStyleSheet(QStringLiteral("QListWidget { background: white; border: 1px solid %1; color: %2; }"
                                         "QListWidget::item:selected { background: %3; color: white; }")
                              .arg(skin::keyBorder().name(), skin::textDark().name(), skin::coral().name()));
    // Hidden until toggle shows it.
    m_list->hide();

    // A click and a double click on the face do the same.
    connect(m_face, &TNimboImgButtom::clicked, this, &TDropDownPicker::faceClicked);
    connect(m_face, &TNimboImgButtom::doubleClicked, this, &TDropDownPicker::faceClicked);
    connect(m_list, &QListWidget::itemClicked, this, &TDropDownPicker::entryClicked);
}

QString TDropDownPicker::caption() const { return m_caption->text(); }

void TDropDownPicker::setCaption(const QString& text) { m_caption->setText(text); }

void TDropDownPicker::resetCaption() { m_caption->setText(m_defaultCaption); }

void TDropDownPicker::setCaptionFont(const QFont& font) { m_caption->setFont(font); }

void TDropDownPicker::fill(const QStringList& entries)
{
    m_list->clear();
    for (const QString& e : entries) {
        auto* item = new QListWidgetItem(e, m_list);
        // Each row is 35 px high; width 0 leaves the width to the list.
        item->setSizeHint(QSize(0, 35));
    }
}

void TDropDownPicker::setListHeight(int height) { m_list->resize(m_list->width(), height); }

void TDropDownPicker::setListScrollBar(bool shown)
{
    m_list->setVerticalScrollBarPolicy(shown ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

int TDropDownPicker::count() const { return m_list->count(); }

int TDropDownPicker::currentRow() const { return m_list->currentRow(); }

void TDropDownPicker::setCurrentRow(int row) { m_list->setCurrentRow(row); }

QListWidgetItem* TDropDownPicker::currentItem() const { return m_list->currentItem(); }

int TDropDownPicker::takeCurrent()
{
    // The list is closed first, so it is hidden whatever is chosen. With no current item the
    // default caption returns and -1 is given back.
    close();
    const QListWidgetItem* item = currentItem();
    setCaption(item ? item->text() : m_defaultCaption);
    return currentRow();
}

bool TDropDownPicker::isOpen() const { return m_list->isVisible(); }

void TDropDownPicker::toggle()
{
    m_list->setVisible(!m_list->isVisible());
    // Raised because it is one of the screen's children and may be stacked beneath widgets created
    // after it.
    if (m_list->isVisible())
        m_list->raise();
}

void TDropDownPicker::close() { m_list->hide(); }

void TDropDownPicker::raiseList() { m_list->raise(); }
