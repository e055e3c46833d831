#pragma once
// The yardstick of the latency benchmark: the same kinds of step in a bare
// Qt program, run in the same process between the program's own runs, each
// started by a real click (or key) and timed to its painted frame exactly as
// the program's steps are (FrameProbe.h).
#include "FrameProbe.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QWidget>
#include <functional>
#include <memory>

namespace latency {

class BareQt {
public:
    BareQt();
    ~BareQt();

    // A window of the counter screen's size with one label, made and shown.
    Nanos firstShow();
    // The same window, made before, shown again.
    Nanos showHidden();
    // A click that sets a label's text.
    Nanos labelText();
    // A key typed into a line edit whose change sets a label's text.
    Nanos typedText();
    // A click that reaches its handler (no frame).
    Nanos clickToSlot();
    // A table in a shown window filled with a model of `rows` rows.
    Nanos modelFilled(int rows);
    // A dialog with a table of `rows` rows opened modally.
    Nanos dialogWithRows(int rows);

private:
    // Clicks `button` (the press untimed) and waits for the frame; the time
    // from the release.
    Nanos clickAndWait(QPushButton* button);
    void fill(QStandardItemModel& model, int rows);

    QWidget m_launcher;
    QPushButton* m_button = nullptr;
    QLabel* m_label = nullptr;
    QLineEdit* m_edit = nullptr;
    QTableView* m_table = nullptr;
    std::unique_ptr<QWidget> m_hidden;
    std::unique_ptr<QWidget> m_made;
    std::unique_ptr<QStandardItemModel> m_model;
    Nanos m_slotAt = 0;
    // What the next click of the button does.
    std::function<void()> m_action;
};

} // namespace latency
