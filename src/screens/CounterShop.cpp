/*
 * Helpers for the counter screen turn input texts and list rows into the codes and captions that
 * the customer record and the server reply use. They share no state beyond constant tables. Rows
 * of the sex and age lists map to codes by position, so sexEntries and ageEntries must stay in the
 * same order as SexCode, AgeCode and kAgeCodes.
 */
#include "CounterShop.h"

#include "TextHelpers.h"
#include "service/JsonRead.h"

#include <limits>

namespace counter {

namespace {
    const QString kLevelSeparator = QStringLiteral("#PUNCH#");
    const QString kAgeCodes = QStringLiteral("age10, age20, age30, age40, age50");
} // namespace

QStringList sexEntries() { return { QStringLiteral("남자"), QStringLiteral("여자") }; }

QStringList ageEntries()
{
    return { QStringLiteral("10대"), QStringLiteral("20대"), QStringLiteral("30대"), QStringLiteral("40대"),
        QStringLiteral("50대") };
}

bool PhoneComplete(const QString& phoneText) { return DigitsOnly(phoneText).size() >= 10; }

// Only a non-zero digit counts, so "", "0" and "0,000" all mean no amount.
bool AmountGiven(const QString& text)
{
    const QString digits = DigitsOnly(text);
    for (const QChar c : digits) {
        if (c != QLatin1Char('0'))
            return true;
    }
    return false;
}

QString StepCount(const QString& countText, int delta)
{
    bool ok = false;
    const qint64 n = countText.trimmed().toLongLong(&ok);
    if (!ok)
        return QStringLiteral("1");
    // The count steps by one whatever the size of delta. It stays put at the maximum and never
    // goes below 1: "3" stepped down gives "2", and "1" stepped down stays "1".
    if (delta > 0)
        return n == std::numeric_limits<qint64>::max() ? countText : QString::number(n + 1);
    return n > 1 ? QString::number(n - 1) : countText;
}

QString KeypadBack(const QString& text)
{
    QString out = text;
    out.chop(1);
    // A separator left at the end is removed as well, so "010-1" becomes "010".
    if (out.endsWith(QLatin1Char('-')))
        out.chop(1);
    return out;
}

TCustomerInfo FillCustomer(TCustomerInfo base, const QString& phoneText, const QString& staffCaption,
    const QString& optionCaption, const QString& countText)
{
    base.phone = DigitsOnly(phoneText);
    base.staff = staffCaption;
    // The placeholder caption is stored as no option.
    base.option = optionCaption == kOptionCaption ? QString() : optionCaption;
    base.count = DigitsOnly(countText);
    return base;
}

Reply ReadReply(const QString& replyText)
{
    Reply r;
    // An empty reply returns a default-constructed Reply. Any std::exception from parsing or
    // reading marks the reply Unreadable and keeps its message.
    if (replyText.isEmpty())
        return r;
    try {
        const nlohmann::json json = jsonread::parseObject(replyText);
        if (jsonread::flag(json, "result")) {
            r.kind = Reply::Accepted;
        } else {
            r.msg = jsonread::text(json, "msg");
            r.kind = Reply::Refused;
        }
    } catch (const std::exception& e) {
        r.kind = Reply::Unreadable;
        r.error = QString::fromUtf8(e.what());
    }
    return r;
}

QString SexCode(int row)
{
    static const QStringList codes = { QStringLiteral("boy"), QStringLiteral("girl") };
    return codes.value(row);
}

QString AgeCode(int row)
{
    // Row 0 gives "age10" and row 4 gives "age50"; any other row gives an empty code.
    return row >= 0 && row < 5 ? QStringLiteral("age%1").arg((row + 1) * 10) : QString();
}

QString SexCaption(const QString& code)
{
    if (code == QStringLiteral("boy"))
        return sexEntries().at(0);
    if (code == QStringLiteral("girl"))
        return sexEntries().at(1);
    return kSexCaption;
}

QString AgeCaption(const QString& code)
{
    // An empty code skips the lookup, and a negative index falls back to the placeholder caption.
    const int i = code.isEmpty() ? -1 : IndexInCommaList(code, kAgeCodes);
    return i >= 0 ? ageEntries().at(i) : kAgeCaption;
}

// An entry is read as parts 0, 1 and 2 split at kLevelSeparator: the id, the name used by
// LevelEntryText, and the value.
QString LevelId(const QString& entry) { return SplitPart(kLevelSeparator, entry, 0); }

QString LevelValue(const QString& entry) { return SplitPart(kLevelSeparator, entry, 2); }

QString LevelText(const QString& name, const QString& value, const QString& unit)
{
    return name + QStringLiteral(" : ") + value + unit;
}

QString LevelEntryText(const QString& entry, const QString& unit)
{
    return LevelText(SplitPart(kLevelSeparator, entry, 1), LevelValue(entry), unit);
}

// The height is 38 per entry, capped at 180: 4 entries give 152, and 5 give 180 rather than 190.
int ListHeight(int entries) { return qMin(180, 38 * qMax(0, entries)); }

} // namespace counter
