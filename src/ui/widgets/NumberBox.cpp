#include "NumberBox.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace {

bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

QString digitsOf(const QString& text)
{
    QString out;
    for (const QChar c : text) {
        if (isDigit(c))
            out += c;
    }
    return out;
}

// Keys and input-method text reduced to their digits before the box sees them.
class DigitsOnlyFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            // Editing keys and shortcuts carry no printable text and pass.
            const QString text = static_cast<QKeyEvent*>(event)->text();
            return !text.isEmpty() && text.at(0).isPrint() && !isDigit(text.at(0));
        }
        if (event->type() == QEvent::InputMethod) {
            auto* ime = static_cast<QInputMethodEvent*>(event);
            const QString commit = digitsOf(ime->commitString());
            const QString preedit = ime->preeditString();
            if (digitsOf(preedit) == preedit && commit == ime->commitString())
                return false;
            // A letter being composed is not shown either: the box gets the
            // committed digits and no preedit.
            QInputMethodEvent digits;
            digits.setCommitString(commit, ime->replacementStart(), ime->replacementLength());
            QCoreApplication::sendEvent(watched, &digits);
            return true;
        }
        return false;
    }
};

} // namespace

QString NumberBoxText(const QString& text, const QString& separators)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (isDigit(c) || separators.contains(c))
            out += c;
    }
    return out;
}

void KeepDigits(QLineEdit* box, const QString& separators)
{
    box->installEventFilter(new DigitsOnlyFilter(box));
    box->setInputMethodHints(box->inputMethodHints() | Qt::ImhDigitsOnly | Qt::ImhNoPredictiveText);
    // Pastes and drops of anything else are refused whole.
    box->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9")
                                            + QRegularExpression::escape(separators) + QStringLiteral("]*")),
            box));
    // The program's own writes (a record from the tablet) are kept the same.
    QObject::connect(box, &QLineEdit::textChanged, box, [box, separators](const QString& text) {
        const QString kept = NumberBoxText(text, separators);
        if (kept != text)
            box->setText(kept);
    });
}
