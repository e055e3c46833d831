/*
 * Measures bare Qt steps on one frameless launcher window the size of the counter screen, which
 * holds a button, a label, a line edit and a table. Each click step stores its work in m_action
 * and arms probe().watch with the widget whose paint counts and the condition that marks the
 * answer. clickAndWait then presses the button untimed, starts the clock at the release and waits
 * for the frame. The button's slot notes m_slotAt and runs the action, and clickAndWait empties
 * m_action afterwards, so a later click does only what its own step sets. The constructor waits
 * until the launcher is exposed, so the first measured frame is not the window's first paint.
 */
#include "BareQt.h"

#include <QDialog>
#include <QHeaderView>
#include <QTest>
#include <QTimer>

namespace latency {

namespace {

    constexpr QSize kScreen(724, 484);

    std::unique_ptr<QWidget> labelledWindow()
    {
        auto w = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint);
        w->setWindowTitle(QStringLiteral("펀칠리 적립"));
        w->setFixedSize(kScreen);
        auto* label = new QLabel(QStringLiteral("펀칠리 적립"), w.get());
        label->move(20, 20);
        return w;
    }

} // namespace

// The launcher is a member, not heap-owned. The button, label, edit and table are parented to it
// and are deleted with it.
BareQt::BareQt()
    : m_launcher(nullptr, Qt::FramelessWindowHint)
{
    m_launcher.setFixedSize(kScreen);
    m_button = new QPushButton(QStringLiteral("확인"), &m_launcher);
    m_button->setGeometry(20, 20, 112, 56);
    QObject::connect(m_button, &QPushButton::clicked, [this] {
        m_slotAt = now();
        if (m_action)
            m_action();
    });
    m_label = new QLabel(QStringLiteral("010-"), &m_launcher);
    m_label->setGeometry(150, 20, 300, 32);
    m_edit = new QLineEdit(&m_launcher);
    m_edit->setGeometry(150, 60, 300, 32);
    // Typed text reaches the label only through this connection, which is why typedText watches
    // the label's paint rather than the edit's.
    QObject::connect(m_edit, &QLineEdit::textChanged, m_label, &QLabel::setText);
    m_table = new QTableView(&m_launcher);
    m_table->setGeometry(20, 100, 680, 360);
    m_table->verticalHeader()->setDefaultSectionSize(24);
    m_launcher.show();
    // The hidden window is built here and never shown yet, so showHidden times only the showing of
    // a window that already exists.
    m_hidden = labelledWindow();
    (void)QTest::qWaitForWindowExposed(&m_launcher);
}

BareQt::~BareQt() = default;

Nanos BareQt::clickAndWait(QPushButton* button)
{
    QTest::mousePress(button, Qt::LeftButton);
    // Events are processed after the press so that its effects, such as the pressed button's
    // repaint, are handled before the clock starts.
    QCoreApplication::processEvents();
    const Nanos start = now();
    QTest::mouseRelease(button, Qt::LeftButton);
    probe().waitFrame();
    m_action = {};
    return probe().doneAt() - start;
}

Nanos BareQt::firstShow()
{
    m_action = [this] {
        m_made = labelledWindow();
        m_made->show();
    };
    probe().watch([this](QWidget* w) { return m_made && w == m_made.get(); }, [] { return true; });
    const Nanos t = clickAndWait(m_button);
    // The shown window is destroyed, so every firstShow builds a new one.
    m_made.reset();
    return t;
}

Nanos BareQt::showHidden()
{
    m_action = [this] { m_hidden->show(); };
    probe().watch([this](QWidget* w) { return w == m_hidden.get(); }, [] { return true; });
    const Nanos t = clickAndWait(m_button);
    // The window is hidden again and events are processed, so the next showHidden starts from a
    // hidden window.
    m_hidden->hide();
    QCoreApplication::processEvents();
    return t;
}

Nanos BareQt::labelText()
{
    // The label gains one '1' per call and falls back to "010-" once it is longer than 12
    // characters, e.g. "010-1" becomes "010-11". Because ready compares with next, a paint of the
    // old text never counts.
    const QString next
        = m_label->text().size() > 12 ? QStringLiteral("010-") : m_label->text() + QLatin1Char('1');
    m_action = [this, next] { m_label->setText(next); };
    probe().watch(
        [this](QWidget* w) { return w == m_label; }, [this, next] { return m_label->text() == next; });
    return clickAndWait(m_button);
}

Nanos BareQt::typedText()
{
    // The edit is kept to at most nine characters. Focus is set and events are processed before
    // the clock starts, so the key goes to the edit.
    if (m_edit->text().size() > 8)
        m_edit->clear();
    m_edit->setFocus();
    QCoreApplication::processEvents();
    const QString next = m_edit->text() + QLatin1Char('7');
    probe().watch(
        [this](QWidget* w) { return w == m_label; }, [this, next] { return m_label->text() == next; });
    const Nanos start = now();
    QTest::keyClick(m_edit, Qt::Key_7);
    probe().waitFrame();
    return probe().doneAt() - start;
}

Nanos BareQt::clickToSlot()
{
    QTest::mousePress(m_button, Qt::LeftButton);
    QCoreApplication::processEvents();
    const Nanos start = now();
    QTest::mouseRelease(m_button, Qt::LeftButton);
    // No frame is awaited. clicked is emitted inside the release, and the slot runs at once, so
    // m_slotAt is already set when mouseRelease returns.
    return m_slotAt - start;
}

void BareQt::fill(QStandardItemModel& model, int rows)
{
    model.setColumnCount(6);
    model.setRowCount(rows);
    for (int r = 0; r < rows; ++r) {
        // For example, row 75 gives "2024-12-01 10:15", "010-1234-0075", "적립" and "35".
        model.setItem(r, 0, new QStandardItem(QStringLiteral("2024-12-01 10:%1").arg(r % 60)));
        model.setItem(
            r, 1, new QStandardItem(QStringLiteral("010-1234-%1").arg(r % 10000, 4, 10, QLatin1Char('0'))));
        model.setItem(r, 2, new QStandardItem(QStringLiteral("적립")));
        model.setItem(r, 3, new QStandardItem(QString::number(r % 40)));
    }
}

Nanos BareQt::modelFilled(int rows)
{
    // The old model is detached, deleted and its events processed before the click, so the timed
    // step covers building, filling and attaching a new model.
    m_table->setModel(nullptr);
    m_model.reset();
    QCoreApplication::processEvents();
    m_action = [this, rows] {
        m_model = std::make_unique<QStandardItemModel>();
        fill(*m_model, rows);
        m_table->setModel(m_model.get());
    };
    probe().watch([this](QWidget* w) { return w == m_table->viewport(); },
        [this, rows] { return m_model && m_table->model() == m_model.get() && m_model->rowCount() == rows; });
    return clickAndWait(m_button);
}

Nanos BareQt::dialogWithRows(int rows)
{
    m_action = [rows, this] {
        QDialog dialog;
        dialog.setFixedSize(629, 478);
        QStandardItemModel model;
        fill(model, rows);
        auto* table = new QTableView(&dialog);
        table->setGeometry(14, 100, 587, 358);
        table->verticalHeader()->setDefaultSectionSize(24);
        table->setModel(&model);
        // exec blocks inside the click's slot in a nested event loop, and the table's frame is
        // caught there. The deferred reject then ends exec, so mouseRelease returns with the frame
        // already done and waitFrame returns immediately.
        probe().watch([table](QWidget* w) { return w == table->viewport(); }, [] { return true; },
            [&dialog] { dialog.reject(); });
        dialog.exec();
    };
    return clickAndWait(m_button);
}

} // namespace latency
