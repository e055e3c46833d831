#pragma once
// The customer display: a window over the shop's second monitor where the
// customer reads what is about to be saved, types the phone number and
// presses Enter, then sees the save in progress and the balance afterwards.
// It opens one panel at a time (before the save, loading, after the save)
// and talks to the counter screen that made it only through its events.
#include <QWidget>

#include <memory>

class QLineEdit;

class TFm_InputPhone : public QWidget {
    Q_OBJECT
public:
    explicit TFm_InputPhone(QWidget* parent = nullptr);
    ~TFm_InputPhone() override;

    // Intervals of the two timers; tests shorten them before a window is made.
    static inline int InputFocusInterval = 1000;
    static inline int DualCloseInterval = 3000;

    // The number to save, as the counter screen shows it.
    QString save_point;

    // The save started: the loading panel, drawn before the blocking request.
    void Saving();
    // The save succeeded: the balance, then the window closes by itself.
    void SaveFinished();
    // The save failed: the window closes at once.
    void SaveFailed();
    // The member's balance into lb_current.
    void CurrentPoint();
    void Timer_InputFocusTimer();
    void Timer_DualCloseTimer();

Q_SIGNALS:
    // After every key release in the phone box; `sender` is that box.
    void OnInputNum(QLineEdit* sender);
    // The save has finished or failed.
    void OnFormClose();
    // Enter with a complete number.
    void OnSave();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The panels, labels, phone box and timers (defined in the .cpp), each
    // with its name as objectName, as tests find it.
    struct Ui;
    std::unique_ptr<Ui> m_ui;

    void FormShow();
    void edit_phoneChange();
    void placePanels();
    void showPanel(QWidget* panel);
    bool m_formatting = false;
};
