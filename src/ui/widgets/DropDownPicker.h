#pragma once
// A drop-down picker of the counter screens: a face (a picture with a
// centred caption) and, below it, a list that opens over the screen's other
// controls. A click or a double click on the face and a click on an entry
// are reported; what they do (open, close, take the entry) is the screen's.
#include <QRect>
#include <QStringList>
#include <QWidget>

class QFont;
class QListWidget;
class QListWidgetItem;
class TCaptionLabel;
class TNimboImgButtom;

class TDropDownPicker : public QWidget {
    Q_OBJECT
public:
    // Object names of the face's picture, its caption and the list
    // ("staff_bg", "staff_Label", "staff_list").
    struct Names {
        const char* face;
        const char* caption;
        const char* list;
    };
    // The face at `face` in the screen's coordinates, showing `defaultCaption`;
    // the list, of the face's width, is the screen's child (it lies over the
    // screen's other controls) and starts hidden and empty.
    TDropDownPicker(QWidget* screen, const Names& names, const QRect& face, const QString& defaultCaption);

    // The caption as shown on the face (the whole text, however it is cut).
    QString caption() const;
    void setCaption(const QString& text);
    // The caption the face starts with.
    void resetCaption();
    void setCaptionFont(const QFont& font);

    // The list's entries (35 px each) and its height.
    void fill(const QStringList& entries);
    void setListHeight(int height);
    void setListScrollBar(bool shown);
    int count() const;
    int currentRow() const;
    void setCurrentRow(int row);
    // The entry last clicked, null when none.
    QListWidgetItem* currentItem() const;
    // Closes the list and shows the entry last clicked on the face (the
    // starting caption when none); its row, -1 for none.
    int takeCurrent();

    bool isOpen() const;
    // Opens the list above everything around it, or closes it.
    void toggle();
    void close();
    // Above the controls made after it (its place among the screen's overlays).
    void raiseList();

Q_SIGNALS:
    void faceClicked();
    void entryClicked();

private:
    TNimboImgButtom* m_face = nullptr;
    TCaptionLabel* m_caption = nullptr;
    QListWidget* m_list = nullptr;
    QString m_defaultCaption;
};
