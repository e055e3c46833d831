/*
 * Shows a notice from the service in a fixed 549 x 351 window. TFm_Notice builds the bevelled
 * panel, the title band, the text box, the "닫기" label and the check box, and setNotice hands the
 * HTML to TNoticeText. TNoticeText reduces the HTML, lays it out once when it is set, and falls
 * back to plain text when the layout exceeds its time budget or the height cap. A resize lays the
 * text out again; painting only draws the laid-out document, centred when short and scrolled when
 * tall. Its document loads no resources. The "닫기" label acts on a left-button release inside it,
 * and the band and its title drag the window.
 */
#include "NoticeWindow.h"

#include "base/ErrorManager.h"
#include "logic/Notice.h"
#include "logic/NoticeHtml.h"
#include "ui/skin/Skin.h"

#include <QAbstractTextDocumentLayout>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFrame>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QtMath>
#include <qdrawutil.h>

namespace {

// Fixed window size, also used for the background panel and for centring on the screen.
constexpr int kWidth = 549;
constexpr int kHeight = 351;
// Taller than any notice a shop reads: such a layout is not shown as laid out.
constexpr qreal kMaxTextHeight = 1000000;

// The panel's frame: a lowered outer and a raised inner bevel.
class BevelPanel : public QFrame {
public:
    using QFrame::QFrame;

protected:
    // Two 1-pixel bevels: the whole rect sunken, then the rect inset by one pixel raised.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QRect outer = rect();
        qDrawShadePanel(&p, outer, palette(), true, 1);
        qDrawShadePanel(&p, outer.adjusted(1, 1, -1, -1), palette(), false, 1);
    }
};

} // namespace

QVariant TSafeTextDocument::loadResource(int type, const QUrl& name)
{
    Q_UNUSED(name);
    // An image must get a picture here: given none, Qt's text layout opens
    // the named file itself. One transparent pixel takes no room.
    if (type == QTextDocument::ImageResource) {
        QImage blank(1, 1, QImage::Format_ARGB32);
        blank.fill(Qt::transparent);
        return blank;
    }
    // Every other resource type, style sheets included, gets an empty QVariant, so nothing is
    // loaded for it.
    return QVariant();
}

TNoticeText::TNoticeText(QWidget* parent)
    : QAbstractScrollArea(parent)
    , m_document(new TSafeTextDocument(this))
{
    // Transparent over the window's white.
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    // The text box takes no focus; scrolling works by the wheel and the scroll bar.
    setFocusPolicy(Qt::NoFocus);
    // Text wraps to the box width, so no horizontal scrolling is needed.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Without a document margin the text width equals the width layoutText sets.
    m_document->setDocumentMargin(0);
    m_document->setDefaultFont(skin::captionFont(19));
}

void TNoticeText::setHtml(const QString& html)
{
    // The reduction happens before the timer starts, so only the layout counts against the budget.
    const QString reduced = noticehtml::reduce(html);
    QElapsedTimer timer;
    timer.start();
    m_document->setHtml(reduced);
    m_plainText = false;
    // Each new notice starts at the top.
    verticalScrollBar()->setValue(0);
    layoutText(true);
    const qint64 took = timer.elapsed();
    const qreal height = m_document->size().height();
    // Falls back when the layout took at least the budget (100 ms unless set otherwise), or when
    // the height is infinite, NaN or above kMaxTextHeight. Example: a notice that takes 150 ms to
    // lay out is shown again as plain text.
    if (took >= m_layoutBudget.count() || !qIsFinite(height) || height > kMaxTextHeight) {
        WriteLog(QStringLiteral("[TNoticeText.setHtml] shown as plain text: layout %1 ms, height %2")
                     .arg(took)
                     .arg(height));
        // toPlainText keeps the words and drops the formatting, and setPlainText lays out that
        // simpler document.
        m_document->setPlainText(m_document->toPlainText());
        m_plainText = true;
        layoutText(true);
    }
    // Repaints with the new layout, since painting itself lays nothing out.
    viewport()->update();
}

void TNoticeText::layoutText(bool newText)
{
    // Measured on the whole box: a text that needs the scroll bar is laid out
    // beside it, so showing the bar never changes the decision. size() lays
    // the whole text out here; painting then finds nothing left to do.
    if (newText || m_laidOutFor != size()) {
        // The size laid out for is remembered, so a resize to the same size skips the layout.
        m_laidOutFor = size();
        // The width is set only when it differs, because setting it starts a new layout; size()
        // returns the laid-out height.
        const auto layOut = [this](int textWidth) {
            if (m_document->textWidth() != textWidth)
                m_document->setTextWidth(textWidth);
            return m_document->size().height();
        };
        // Example: in a 500 x 236 box, a text 300 pixels high at width 500 is laid out again at
        // 500 minus the scroll bar's width, while a text 200 high keeps 500. qMax keeps the width
        // at least 1.
        if (layOut(width()) > height())
            layOut(qMax(
                1, width() - style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, verticalScrollBar())));
    }
    // Capped here so that a huge height never makes a huge scroll range.
    const qreal textHeight = qMin(m_document->size().height(), kMaxTextHeight);
    // Example: a text 300.4 pixels high in a 236-pixel box rounds up to 301 and gives a range of
    // 0..65; a shorter text gives 0, which hides the as-needed bar.
    const int overflow = qMax(0, qCeil(textHeight) - height());
    verticalScrollBar()->setRange(0, overflow);
    // One page is one box height, and one step is one line of the default font.
    verticalScrollBar()->setPageStep(height());
    verticalScrollBar()->setSingleStep(QFontMetrics(m_document->defaultFont()).lineSpacing());
}

void TNoticeText::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // False: the text is laid out again only if the size actually changed.
    layoutText(false);
}

// Nothing is moved by scrolling: paintEvent reads the scroll value, so a repaint is enough.
void TNoticeText::scrollContentsBy(int, int) { viewport()->update(); }

void TNoticeText::paintEvent(QPaintEvent*)
{
    QPainter p(viewport());
    const int boxHeight = viewport()->height();
    const qreal height = m_document->size().height();
    // Short text is centred: a text 100 high in a 236-pixel box starts at y 68. Taller text is
    // shifted up by the scroll value.
    const qreal top = height < boxHeight ? (boxHeight - height) / 2 : -verticalScrollBar()->value();
    p.translate(0, top);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, skin::textDark());
    // After the translate the clip is in document coordinates, covering just the visible part of
    // the box, so drawing skips the rest.
    context.clip = QRectF(0, -top, viewport()->width(), boxHeight);
    p.setClipRect(context.clip);
    m_document->documentLayout()->draw(&p, context);
}

TFm_Notice::TFm_Notice(QWidget* parent)
    : TNoticeView(parent)
{
    skin::applyWindowLook(this, true);
    // Shown by a timer while the staff works elsewhere: it must not take the focus.
    setAttribute(Qt::WA_ShowWithoutActivating);
    // A fixed size: the hand-placed controls below assume 549 x 351.
    setFixedSize(kWidth, kHeight);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);

    // The bevelled panel covers the whole window, and every other control is its child.
    Panel_bg = new BevelPanel(this);

    Panel_bg->setObjectName(QStringLiteral("Panel_bg"));
    Panel_bg->setGeometry(0, 0, kWidth, kHeight);

    Panel_title = new QWidget(Panel_bg);

    Panel_title->setObjectName(QStringLiteral("Panel_title"));
    // Placed at (2, 2), inside the two 1-pixel bevels.
    Panel_title->setGeometry(2, 2, 544, skin::kSmallTitleHeight);
    QPalette band = Panel_title->palette();
    band.setColor(QPalette::Window, skin::smallTitle());
    Panel_title->setPalette(band);
    Panel_title->setAutoFillBackground(true);
    // The filter hands the band's mouse events to the WindowDrag.
    Panel_title->installEventFilter(this);

    lb_title = new QLabel(QStringLiteral("[공지 사항]"), Panel_title);

    lb_title->setObjectName(QStringLiteral("lb_title"));
    lb_title->setFont(skin::captionFont(19));
    QPalette titleText = lb_title->palette();
    titleText.setColor(QPalette::WindowText, Qt::white);
    lb_title->setPalette(titleText);
    lb_title->move(225, 13);
    lb_title->adjustSize();
    // The title label gets the filter too, so a press on the title text also drags.
    lb_title->installEventFilter(this);

    lb_content = new TNoticeText(Panel_bg);

    lb_content->setObjectName(QStringLiteral("lb_content"));
    lb_content->setGeometry(25, 55, 500, 236);

    lb_close = new QLabel(QStringLiteral("닫기"), Panel_bg);

    lb_close->setObjectName(QStringLiteral("lb_close"));
    lb_close->setGeometry(224, 298, 101, 35);
    lb_close->setAlignment(Qt::AlignCenter);
    lb_close->setFont(skin::captionFont(16));
    lb_close->setStyleSheet(
        QStringLiteral("QLabel { color: white; background: %1; }").arg(skin::coral().name()));
    lb_close->setCursor(Qt::PointingHandCursor);
    // The filter makes the label act as a button: a left-button release inside it calls
    // lb_closeClick.
    lb_close->installEventFilter(this);

    cb_notshow = new QCheckBox(QStringLiteral(" 다시 보지 않기"), Panel_bg);

    cb_notshow->setObjectName(QStringLiteral("cb_notshow"));
    cb_notshow->setFont(skin::captionFont(13));
    cb_notshow->move(365, 309);
    cb_notshow->adjustSize();
    cb_notshow->setChecked(false);

    // Centred on the primary screen; when there is none, the position is left as Qt sets it.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

void TFm_Notice::setNotice(int no, const QString& content)
{
    // The number is kept for lb_closeClick, which dismisses that number when the box is ticked.
    noticeNo = no;
    lb_content->setHtml(content);
}

void TFm_Notice::lb_closeClick()
{
    WriteLog(QStringLiteral("[TFm_Notice.lb_closeClick]"));
    if (cb_notshow->isChecked())
        DismissNotice(noticeNo);
    // The window is only hidden; it and its controls remain for the next setNotice.
    hide();
}

bool TFm_Notice::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Panel_title || watched == lb_title) {
        // A drag event taken by the WindowDrag is consumed, and any other event goes on to the
        // checks below.
        if (m_drag.handleEvent(static_cast<QWidget*>(watched), event))
            return true;
    }
    // The label acts only when the release falls inside it, so pressing and moving off the label
    // does nothing.
    if (event->type() == QEvent::MouseButtonRelease && watched == lb_close
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton
        && lb_close->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
        lb_closeClick();
        return true;
    }
    // All other events go to the base view's filter.
    return TNoticeView::eventFilter(watched, event);
}
