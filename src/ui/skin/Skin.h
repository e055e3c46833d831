#pragma once
// The program's look in one place: colours, fonts and every picture the
// screens show. Pictures are drawn with QPainter into pixmaps (no image files
// ship with the program) and cached, so each is drawn once per run.
#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QStringList>

class QPainter;
class QWidget;

namespace skin {

// The title every window carries (visible only in the taskbar).
QString windowTitle();

// ---- Colours ---------------------------------------------------------------
QColor titleDark(); // the 724 x 67 title picture of the big screens
QColor smallTitle(); // RGB 51,51,51: the 41 px band of the small windows
QColor coral(); // RGB 255,92,92: confirm buttons, focus frames, notes
QColor cancelGrey(); // RGB 155,155,155: cancel buttons
QColor darkButton(); // RGB 68,68,68: secondary dark buttons ("인증번호")
QColor textDark(); // body text and keypad digits
QColor bodyLight(); // the keypad side of a body
QColor border(); // thin frames around bodies and entries
QColor keyBorder(); // keypad key outline
QColor keyPressed(); // keypad key while held
QColor logoRed(); // ground of the waiting icon's logo tile
QColor gridLine(); // 14079702 (a BGR value), RGB 214,214,214: member and history grid lines
QColor customerPink(); // RGB 233,29,95: the customer display's numbers and frames

// ---- Fonts -----------------------------------------------------------------
// Family names the screens ask for. On systems without them (Linux) install()
// picks an installed stand-in (Nanum fonts), which the fonts below use.
QString entryFamily(); // "맑은 고딕"
QString captionFamily(); // "돋움"
// Bold "맑은 고딕" at `pixelSize`: entries and amounts.
QFont entryFont(int pixelSize, bool bold = true);
// "돋움" at `pixelSize`: captions, lists and grids.
QFont captionFont(int pixelSize, bool bold = false);

// Registers the font substitutes (pictures are drawn at first use). Safe to
// call more than once; every function below calls it on first use.
void install();

// ---- Waiting icon (85 x 85) ------------------------------------------------
QPixmap waitBar(); // 85 x 26, product name in white capitals
QPixmap waitLogo(); // 85 x 59, white logo on red
QPixmap waitClose(bool pressed = false); // 26 x 26, white "X" on black

// ---- Big screens (login, counter screens: 724 x 484) -----------------------
QPixmap titleBand(); // 724 x 67 dark band with the logo
QPixmap closeCross(); // 22 x 22 white "X" (transparent ground)
// The 724 x 417 body under the title: white left part, light grey from
// `keypadLeft` to the right edge, a thin dark border around it. Painted by
// the window itself rather than kept as a picture: 1.2 MB of pixels for
// three rectangles.
void paintBody(QPainter& p, QPoint topLeft, int keypadLeft = 448);

enum class KeyState { Normal, Hover, Pressed };
// 75 x 85 keypad key: white with a grey border and a dark label, darker grey
// while pressed. `label` is a digit, "CLEAR" or "<".
QPixmap keypadKey(const QString& label, KeyState state);
// The same key look at any size (the "−" and "+" keys of the counter screens).
QPixmap pushKey(QSize size, const QString& label, KeyState state);

enum class ButtonKind {
    Confirm, // coral, white bold text
    Cancel, // grey, white bold text
    Dark, // dark grey, white bold text
};
QColor buttonColor(ButtonKind kind);
// A flat button picture of `size` with `text` centred in white bold "돋움".
QPixmap button(QSize size, const QString& text, ButtonKind kind, int pixelSize = 17);
// The same look for a QLabel or QPushButton used as a button.
QString buttonStyleSheet(ButtonKind kind, int pixelSize = 17);

// ---- Counter screens -------------------------------------------------------
// A button of the dark left column (tabs, settings, admin): white text on
// dark grey, coral while `down` (the active tab, a held button). `text` may
// hold a line break.
QPixmap sideButton(QSize size, const QString& text, bool down);
// The save / deduct choice: coral frame and text while `down`, grey otherwise.
QPixmap choiceButton(QSize size, const QString& text, bool down);
// A drop-down face: white, grey frame, a small arrow at the right.
QPixmap dropFace(QSize size);
// The bitmaps of the member grid's buttons by resource name: "save_btn"
// (52 x 28), "use_btn" (33 x 28), "stamp_edit_btn" (33 x 28) and
// "point_edit_btn" (50 x 28); a null picture for any other name.
QPixmap gridBitmap(const QString& name);

// ---- Customer display ------------------------------------------------------
// The counter screen's waiting popup: 724 x 417 opaque dark ground with the
// waiting line, the 550 x 147 white box with its two row captions, and the 724 x 72
// hint about the "적립처리" button.
QPixmap dualPopupBack();
QPixmap dualInfoBox();
QPixmap dualHint();
// The customer display's panels: before the save (673 x 484: heading, frame
// for the number, consent notice, prompt, frame of the phone box), loading
// (680 x 405) and after the save (680 x 405, with the "현재보유" box).
QPixmap customerBeforeSave();
QPixmap customerLoading();
QPixmap customerAfterSave();

// ---- Small windows (settings, notice, memo) --------------------------------
constexpr int kSmallTitleHeight = 41;
// `width` x 41 band in RGB 51,51,51 with `title` in white bold 13 px at the left and the
// close cross at the right (22 x 22, vertically centred, 10 px from the edge).
QPixmap smallTitleBand(int width, const QString& title = QString());

// ---- Marks, frames and drawn labels ---------------------------------------
QPixmap radioMark(bool on, int size = 32);
QPixmap checkMark(bool on, int size = 32);
// An entry's frame: grey border at rest, coral border while focused.
QPixmap entryFrame(QSize size, bool focused);
// `text` drawn in `font` and `color` on a transparent ground; sized to the
// text when `size` is empty, otherwise centred vertically at the left.
QPixmap textPicture(const QString& text, const QFont& font, const QColor& color, QSize size = QSize());
// One line of `text` in `box`, placed exactly as QPainter::drawText(box,
// align, text) places it, but loading only the font engines the text uses.
// Text with line breaks or tabs is handed to QPainter::drawText.
void drawTextLine(QPainter& p, const QRect& box, int align, const QString& text);
// The advance and height QFontMetrics gives for one line of `text`, measured
// the same way.
QSize textSize(const QString& text, const QFont& font);
// `text` wrapped at words into lines at most `width` wide, no more than
// `maxLines` of them; when text is left over, the last line ends in "…".
QStringList wrappedLines(const QString& text, const QFont& font, int width, int maxLines);
// A 1 px high line of `width` in the border colour.
QPixmap separator(int width);

// ---- Windows ---------------------------------------------------------------
// Frameless, titled windowTitle(), optionally above other windows. Used by
// every window the user sees.
void applyWindowLook(QWidget* window, bool stayOnTop);

} // namespace skin
