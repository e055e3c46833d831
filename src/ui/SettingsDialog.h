#pragma once
// The settings dialog the counter screens open from their settings button:
// the shop's local options and account (with log-out) on one page, the
// shop's save log on the other. The caller reads LogoutClose after exec().
#include "ui/widgets/WindowDrag.h"

#include <QDialog>
#include <QPointer>
#include <memory>

class TFm_Setting : public QDialog {
    Q_OBJECT
public:
    // `owner` is the counter screen; the dialog opens centred on its screen
    // and is still a window of its own (with its own taskbar button).
    explicit TFm_Setting(QWidget* owner);
    ~TFm_Setting() override;

    // The save log has been shown (or the service refused it): not fetched again.
    bool isDrawLog = false;
    // The start-with-the-system state as loaded; saving changes the entry only
    // when the box differs from it.
    bool AutoStartChange = false;
    // The dialog closed because the user confirmed the log-out.
    bool LogoutClose = false;

    // Loads the boxes from setting.ini.
    void GetSetting();
    // Stores the boxes in setting.ini and the login record.
    void SaveSetting();
    // Fetches the shop's save log and fills the grid.
    void DrawLog();
    // Fills the grid from the reply of the save-log request (what DrawLog does
    // once the reply is there).
    void ShowLog(const QString& reply);

    void btn_saveClick();
    void btn_closeClick();
    void btn_logoutClick();
    void cb_dualmonitorClick();
    void cb_tabletClick();
    // Shows a page as its tab does: 0 settings, 1 save log.
    void showPage(int index);

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The controls and the save log's model (defined in the .cpp), each with
    // its name (as the log lines name it) as objectName, as tests find it.
    struct Ui;
    std::unique_ptr<Ui> m_ui;

    void FormCreate();
    void FormActivate();
    void sTabSheet_settingShow();
    void sTabSheet_logShow();
    void buildControls();
    void titleMouseDown(Qt::MouseButton button, QPoint pos);
    void titleMouseMove(QPoint pos);
    void titleMouseUp(Qt::MouseButton button, QPoint pos);

    QPointer<QWidget> m_owner;
    WindowDrag m_drag { this };
};
