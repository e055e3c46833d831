#pragma once
// The notice window: a small borderless window above the others with the
// service's notice as formatted text, a "닫기" button and the box
// " 다시 보지 않기". Closing with the box ticked records the notice's number,
// so that it (and any older one) is not shown again.
#include "Views.h"
#include "ui/widgets/WindowDrag.h"

#include <QAbstractScrollArea>
#include <QSize>
#include <QTextDocument>

#include <chrono>

class QCheckBox;
class QLabel;
class QFrame;

// Formatted text from the network: a document that loads no resource it
// names, neither remote nor local (an image shows as nothing, a style sheet
// is left out).
class TSafeTextDocument : public QTextDocument {
    Q_OBJECT
public:
    using QTextDocument::QTextDocument;

protected:
    QVariant loadResource(int type, const QUrl& name) override;
};

// Paints a TSafeTextDocument, centred vertically; a notice taller than the
// box scrolls (wheel or scroll bar). Nothing in it reacts to a click, so no
// link is ever followed.
// The text is laid out when it is set, never while painting: the HTML is
// reduced first (noticehtml::reduce), and a notice whose layout still takes
// longer than the budget, or comes out absurdly tall, is shown as plain text.
class TNoticeText : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TNoticeText(QWidget* parent = nullptr);
    void setHtml(const QString& html);
    TSafeTextDocument* document() const { return m_document; }
    // Whether the last notice is shown as plain text.
    bool isPlainText() const { return m_plainText; }
    void setLayoutBudget(std::chrono::milliseconds budget) { m_layoutBudget = budget; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    // Text width and scroll range for the box's size; the text is laid out
    // again only for a new text or a new size.
    void layoutText(bool newText);
    TSafeTextDocument* m_document;
    QSize m_laidOutFor;
    bool m_plainText = false;
    std::chrono::milliseconds m_layoutBudget { 100 };
};

class TFm_Notice : public TNoticeView {
    Q_OBJECT
public:
    explicit TFm_Notice(QWidget* parent = nullptr);

    void setNotice(int noticeNo, const QString& content) override;

    int noticeNo = 0;

    // "닫기": records the notice when the box is ticked, then hides the window.
    void lb_closeClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Controls, found by these object names.
    QFrame* Panel_bg = nullptr; // 549 x 351, the whole window
    QWidget* Panel_title = nullptr; // the dark band: drag handle
    QLabel* lb_title = nullptr;
    TNoticeText* lb_content = nullptr;
    QLabel* lb_close = nullptr; // "닫기"
    QCheckBox* cb_notshow = nullptr;
    // Dragging by the band and its title.
    WindowDrag m_drag { this };
};
