#include "WidgetMessagePresenter.h"

#include <QAbstractButton>
#include <QIcon>
#include <QMessageBox>

namespace {

// Plain text buttons: some desktop styles add pictures to standard buttons.
void captionButtons(QMessageBox& box)
{
    if (QAbstractButton* ok = box.button(QMessageBox::Ok))
        ok->setText(QStringLiteral("확인"));
    if (QAbstractButton* cancel = box.button(QMessageBox::Cancel))
        cancel->setText(QStringLiteral("취소"));
    for (QAbstractButton* button : box.buttons())
        button->setIcon(QIcon());
}

} // namespace

void WidgetMessagePresenter::showMessage(const QString& caption, const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok);
    // Texts from the service are shown as they are: markup in them must not
    // render, load a picture or offer a link.
    box.setTextFormat(Qt::PlainText);
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    captionButtons(box);
    box.exec();
}

bool WidgetMessagePresenter::askOkCancel(const QString& caption, const QString& text, QObject* owner)
{
    // Owned by its window, the box is placed over it and stays with it.
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok | QMessageBox::Cancel,
        qobject_cast<QWidget*>(owner));
    box.setTextFormat(Qt::PlainText);
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    box.setDefaultButton(QMessageBox::Ok);
    captionButtons(box);
    return box.exec() == QMessageBox::Ok;
}
