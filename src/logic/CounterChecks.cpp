/*
 * Text-in, text-out helpers for the stamp and point counter screens: box checks, count stepping,
 * the customer record, reply reading, code and caption mapping, and point arithmetic. Replies are
 * parsed through jsonread, and any exception it raises is caught and turned into an error text in
 * the returned struct. Points are computed in 128-bit integers from the percentage's decimal
 * digits, so no floating rounding enters them. No function keeps state between calls.
 */
#include "CounterChecks.h"

#include "base/JsonRead.h"
#include "base/TextHelpers.h"

#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace counter {

namespace {
    const QString kLevelSeparator = QStringLiteral("#PUNCH#");
    // AgeCaption uses the position found in this list as an index into ageEntries, so both must
    // keep the same order and length.
    const QString kAgeCodes = QStringLiteral("age10, age20, age30, age40, age50");
} // namespace

QStringList sexEntries() { return { QStringLiteral("남자"), QStringLiteral("여자") }; }

QStringList ageEntries()
{
    return { QStringLiteral("10대"), QStringLiteral("20대"), QStringLiteral("30대"), QStringLiteral("40대"),
        QStringLiteral("50대") };
}

bool PhoneComplete(const QString& phoneText) { return DigitsOnly(phoneText).size() >= 10; }

bool AmountGiven(const QString& text)
{
    const QString digits = DigitsOnly(text);
    // Any non-zero digit counts, so "000" is not given while "0010" is; the digits are never
    // parsed, so an overlong number still passes.
    for (const QChar c : digits) {
        if (c != QLatin1Char('0'))
            return true;
    }
    return false;
}

QString StepCount(const QString& countText, int delta)
{
    bool ok = false;
    // Trimmed so " 5" still counts; empty text, letters or a value past 64 bits fail and reset the
    // box to "1".
    const qint64 n = countText.trimmed().toLongLong(&ok);
    if (!ok)
        return QStringLiteral("1");
    if (delta > 0)
        return n == std::numeric_limits<qint64>::max() ? countText : QString::number(n + 1);
    // Any positive delta steps by exactly one; otherwise "3" gives "2", while "1", "0" or "-4"
    // come back unchanged.
    return n > 1 ? QString::number(n - 1) : countText;
}

QString KeypadBack(const QString& text, bool keepLoneDash)
{
    QString out = text;
    out.chop(1);
    // Trace: "010-1" loses "1", then its trailing dash, giving "010"; with keepLoneDash, "-5"
    // becomes "-" (size 1) and the dash stays.
    if (out.endsWith(QLatin1Char('-')) && !(keepLoneDash && out.size() < 2))
        out.chop(1);
    return out;
}

TCustomerInfo FillCustomer(TCustomerInfo base, const QString& phoneText, const QString& staffCaption,
    const QString& optionCaption, const QString& countText)
{
    // Only digits go into phone and count, so "010-1234-5678" is sent as "01012345678".
    base.phone = DigitsOnly(phoneText);
    base.staff = staffCaption;
    base.option = optionCaption == kOptionCaption ? QString() : optionCaption;
    base.count = DigitsOnly(countText);
    return base;
}

Reply ReadReply(const QString& replyText)
{
    Reply r;
    // Empty text leaves kind NoReply with msg and error empty.
    if (replyText.isEmpty())
        return r;
    try {
        const nlohmann::json json = jsonread::parseObject(replyText);
        // Exceptions from parsing or from reading a member end in the catch below as Unreadable;
        // "msg" is read only on refusal, so an accepted reply may omit it.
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

Balance ReadBalance(const QString& replyText, const QString& unit)
{
    Balance b;
    if (replyText.isEmpty())
        return b;
    // Set before parsing, so an unreadable reply still counts as replied, with empty text and an
    // error.
    b.replied = true;
    try {
        const nlohmann::json json = jsonread::parseObject(replyText);
        // Example: "current2" "1200" with unit "개" gives "1200개"; a false result leaves both text
        // and error empty.
        if (jsonread::flag(json, "result"))
            b.text = jsonread::text(json, "current2") + unit;
    } catch (const std::exception& e) {
        b.text.clear();
        b.error = QString::fromUtf8(e.what());
    }
    return b;
}

QString SexCode(int row)
{
    static const QStringList codes = { QStringLiteral("boy"), QStringLiteral("girl") };
    // value() gives an empty string for any row outside 0..1, including -1.
    return codes.value(row);
}

QString AgeCode(int row)
{
    // Row 2 gives "age30"; the bound 5 matches the five ageEntries.
    return row >= 0 && row < 5 ? QStringLiteral("age%1").arg((row + 1) * 10) : QString();
}

QString SexCaption(const QString& code)
{
    // Exact match only, so "Boy" falls through to the default caption.
    if (code == QStringLiteral("boy"))
        return sexEntries().at(0);
    if (code == QStringLiteral("girl"))
        return sexEntries().at(1);
    return kSexCaption;
}

QString AgeCaption(const QString& code)
{
    // A negative index from the lookup means not found and shows the default caption.
    const int i = code.isEmpty() ? -1 : IndexInCommaList(code, kAgeCodes);
    return i >= 0 ? ageEntries().at(i) : kAgeCaption;
}

// For "3#PUNCH#Gold#PUNCH#5" this gives "3"; LevelValue gives "5", and LevelEntryText with "%"
// gives "Gold : 5%".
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

QString PercentText(double percent)
{
    // NaN or infinity shows as "0", matching PercentValue's fallback.
    if (!std::isfinite(percent))
        return QStringLiteral("0");
    // Up to 15 significant digits: what a typed or stored percentage holds,
    // without the binary fraction's noise (2.5 stays "2.5").
    QString text = QString::number(percent, 'f', 10);
    // 2.5 becomes "2.5000000000" and strips to "2.5"; 5 becomes "5.0000000000", then "5.", then
    // "5".
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    // A tiny negative such as -1e-11 prints as "-0.0000000000" and strips to "-0", shown as "0".
    return text == QStringLiteral("-0") ? QStringLiteral("0") : text;
}

double PercentValue(const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    // A value that parses but is not finite is also mapped to 0.
    return ok && std::isfinite(v) ? v : 0.0;
}

QString PercentHint(const QString& percentText)
{
    return QStringLiteral("(금액의 ") + percentText + QStringLiteral("%)");
}

std::optional<qint32> ProposedPoints(const QString& amountDigits, const QString& percentText, bool ceil)
{
    using u128 = unsigned __int128;
    bool ok = false;
    const qint64 amount = amountDigits.toLongLong(&ok);
    // The digit-only comparison turns away signs such as "+5" that toLongLong would accept.
    if (!ok || amount < 0 || amountDigits.isEmpty() || DigitsOnly(amountDigits) != amountDigits)
        return std::nullopt;
    // Digits with an optional dot and fraction: "2.", ".5" and "2.5" match; a sign, comma or
    // exponent does not.
    static const QRegularExpression plainDecimal(QStringLiteral(R"(^(\d*)(?:\.(\d*))?$)"));
    const QRegularExpressionMatch m = plainDecimal.match(percentText.trimmed());
    const QString whole = m.captured(1);
    const QString fraction = m.captured(2);
    // A lone "." matches with both parts empty and is refused here; the 30-digit cap keeps the
    // numerator below 10^30, well inside 128 bits.
    if (!m.hasMatch() || whole.size() + fraction.size() == 0 || whole.size() + fraction.size() > 30)
        return std::nullopt;
    // percentage = numerator / 10^fraction digits; raw = amount * numerator / (100 * 10^digits).
    u128 numerator = 0;
    // For "2.5": numerator 25, denominator 100 * 10 = 1000.
    for (const QChar c : whole + fraction)
        numerator = numerator * 10 + u128(c.digitValue());
    u128 denominator = 100;
    for (qsizetype i = 0; i < fraction.size(); ++i)
        denominator *= 10;
    const u128 a = u128(amount);
    // Checked before multiplying so the product cannot wrap; a zero numerator gives 0 points.
    if (numerator != 0 && a > ~u128(0) / numerator)
        return std::nullopt;
    const u128 product = a * numerator;
    u128 points = product / denominator;
    // Example: amount 12345 at "2.5": product 308625, divided by 1000 is 308 remainder 625, so 309
    // with ceil and 308 without.
    if (ceil && product % denominator != 0)
        ++points;
    if (points > u128(std::numeric_limits<qint32>::max()))
        return std::nullopt;
    return qint32(points);
}

bool PointsGiven(const QString& text)
{
    QString digits = DigitsOnly(text);
    // Zeros in front go but one digit stays: "007" reads as 7, "000" as 0, which is not given.
    while (digits.size() > 1 && digits.startsWith(QLatin1Char('0')))
        digits.remove(0, 1);
    bool ok = false;
    const qint64 v = digits.toLongLong(&ok);
    // Empty digits make toLongLong fail, so an empty box is not given; values past 2147483647 are
    // refused.
    return ok && v > 0 && v <= std::numeric_limits<qint32>::max();
}

QString AmountShown(const QString& text)
{
    const QString digits = DigitsOnly(text);
    if (digits.isEmpty())
        return QString();
    bool ok = false;
    const qint64 v = digits.toLongLong(&ok);
    // Example: "1234567" shows as "1,234,567"; a run past 64 bits fails toLongLong and shows bare.
    return ok ? FormatAmount(v) : digits;
}

// 3 entries give 114 px; 5 or more reach the 180 cap (5 * 38 = 190); a negative count gives 0.
int ListHeight(int entries) { return qMin(180, 38 * qMax(0, entries)); }

} // namespace counter
