/*
 * Loads an INI file as a list of lines, each keeping its original text beside its parsed section,
 * key and value, so a save rewrites only changed or added lines and keeps comments and layout.
 * Lookups scan the lines case-insensitively, writes edit or insert lines and mark the store dirty,
 * and save writes everything back unless loading failed.
 */
#include "IniStore.h"

#include "TextHelpers.h"
#include "platform/Platform.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace {

// The text of the file; a leading mark is taken off by the decoders.
QString decodeWithoutMark(const QByteArray& bytes, bool* utf16)
{
    *utf16 = false;
    // Either mark sets *utf16, so save writes the file back as UTF-16.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        *utf16 = true;
        QStringDecoder dec(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        return dec.decode(bytes.mid(2));
    }
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    // No mark: UTF-8 when it decodes cleanly, otherwise the system's 8-bit
    // code page (Korean installations write CP949).
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    QStringDecoder cp949("CP949");
    // When the CP949 codec is missing or also fails, the local 8-bit decoding is used.
    if (cp949.isValid()) {
        QString t = cp949.decode(bytes);
        if (!cp949.hasError())
            return t;
    }
    return QString::fromLocal8Bit(bytes);
}

QString decodeIniBytes(const QByteArray& bytes, bool* utf16)
{
    QString text = decodeWithoutMark(bytes, utf16);
    // Editors that add a mark to a file that had one leave a run of them;
    // all of them go, or the first section's header would not be seen.
    qsizetype marks = 0;
    while (marks < text.size() && text[marks] == QChar(0xFEFF))
        ++marks;
    return text.mid(marks);
}

} // namespace

IniStore::IniStore(const QString& path)
    : m_path(path)
{
    QFile f(path);
    // A missing file leaves the store empty without touching m_loadOk; only an open failure sets
    // it false, which blocks save.
    if (!f.exists())
        return;
    if (!platform::openRegularFile(f, QIODevice::ReadOnly, &m_error)) {
        m_loadOk = false;
        return;
    }
    const QString text = decodeIniBytes(f.readAll(), &m_utf16);
    f.close();
    QString section;
    const QStringList rows = text.split(QLatin1Char('\n'));
    for (int i = 0; i < rows.size(); ++i) {
        QString row = rows[i];
        if (row.endsWith(QLatin1Char('\r')))
            row.chop(1);
        // "a\r\nb\r\n" splits into "a\r", "b\r" and ""; the returns are chopped and the last empty
        // piece is dropped, so each save adds no blank line.
        if (i == rows.size() - 1 && row.isEmpty())
            break; // the final line break
        Line line;
        line.text = row;
        const QString t = row.trimmed();
        // "[ Main ] ;x" opens section "Main": the text up to the first "]", trimmed. Header lines
        // carry the section but no key.
        if (t.startsWith(QLatin1Char('[')) && t.contains(QLatin1Char(']'))) {
            section = t.mid(1, t.indexOf(QLatin1Char(']')) - 1).trimmed();
            line.section = section;
        } else {
            line.section = section;
            const int eq = row.indexOf(QLatin1Char('='));
            // An "=" at position 0 or a leading ";" leaves the row without a key, kept only as
            // text. "a = b = c" gives key "a" and value "b = c".
            if (eq > 0 && !t.startsWith(QLatin1Char(';'))) {
                line.key = row.left(eq).trimmed();
                line.value = row.mid(eq + 1).trimmed();
            }
        }
        m_lines.push_back(std::move(line));
    }
}

int IniStore::findKey(const QString& section, const QString& key) const
{
    // The first match wins, so a duplicate key later in the file is never read or updated.
    for (int i = 0; i < int(m_lines.size()); ++i) {
        const Line& l = m_lines[size_t(i)];
        if (!l.key.isEmpty() && l.section.compare(section, Qt::CaseInsensitive) == 0
            && l.key.compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

const QString* IniStore::rawValue(const QString& section, const QString& key) const
{
    const int i = findKey(section, key);
    // The pointer points into m_lines and is invalid after a write inserts a line.
    return i < 0 ? nullptr : &m_lines[size_t(i)].value;
}

bool IniStore::valueExists(const QString& section, const QString& key) const
{
    return findKey(section, key) >= 0;
}

QString IniStore::readString(const QString& section, const QString& key, const QString& def) const
{
    const QString* v = rawValue(section, key);
    if (!v)
        return def;
    QString s = *v;
    // Values written in quotes by other programs are read without them.
    if (s.size() >= 2
        && ((s.startsWith(QLatin1Char('"')) && s.endsWith(QLatin1Char('"')))
            || (s.startsWith(QLatin1Char('\'')) && s.endsWith(QLatin1Char('\'')))))
        s = s.mid(1, s.size() - 2);
    return s.left(2047);
}

bool IniStore::parseInteger(const QString& text, int* out)
{
    const QString t = text.trimmed();
    bool ok = false;
    int v = 0;
    // "0x1F" gives 31. Decimal text outside the int range fails, leaving *out unchanged.
    if (t.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive))
        v = int(t.mid(2).toUInt(&ok, 16));
    else
        v = t.toInt(&ok, 10);
    if (ok && out)
        *out = v;
    return ok;
}

bool IniStore::readBool(const QString& section, const QString& key, bool def) const
{
    const QString* v = rawValue(section, key);
    int n = 0;
    if (!v || !parseInteger(*v, &n))
        return def;
    // Any nonzero integer, such as "2", is true; "true" is not an integer and gives def.
    return n != 0;
}

int IniStore::readInteger(const QString& section, const QString& key, int def) const
{
    const QString* v = rawValue(section, key);
    int n = 0;
    if (!v || !parseInteger(*v, &n))
        return def;
    return n;
}

double IniStore::readFloat(const QString& section, const QString& key, double def) const
{
    const QString* v = rawValue(section, key);
    if (!v)
        return def;
    bool ok = false;
    const double d = v->trimmed().toDouble(&ok);
    return ok ? d : def;
}

void IniStore::writeString(const QString& section, const QString& key, const QString& value)
{
    const QString sec = RemoveLineBreaks(section).trimmed();
    const QString k = RemoveLineBreaks(key).trimmed();
    const QString val = RemoveLineBreaks(value);
    // Section and key are trimmed as the loader trims them, so the key is found again by findKey.
    const int i = findKey(sec, k);
    if (i >= 0) {
        Line& l = m_lines[size_t(i)];
        if (l.value == val)
            return;
        // Keep the spelling the file already uses for the key.
        l.value = val;
        // The rebuilt line drops the spaces around "=": "a = b" becomes "a=c".
        l.text = l.key + QLatin1Char('=') + val;
        m_dirty = true;
        return;
    }
    Line nl;
    nl.section = sec;
    nl.key = k;
    nl.value = val;
    nl.text = k + QLatin1Char('=') + val;
    // Insert after the last line of the section, or start a new section.
    int lastOfSection = -1;
    for (int j = 0; j < int(m_lines.size()); ++j) {
        // The insertion point follows the section's last key or header line. With "[A]", "x=1", a
        // blank line and "[B]", a new A key goes after "x=1", and the blank line stays before
        // "[B]".
        if (m_lines[size_t(j)].section.compare(sec, Qt::CaseInsensitive) == 0
            && (!m_lines[size_t(j)].key.isEmpty()
                || m_lines[size_t(j)].text.trimmed().startsWith(QLatin1Char('['))))
            lastOfSection = j;
    }
    if (lastOfSection < 0) {
        Line header;
        header.section = sec;
        header.text = QLatin1Char('[') + sec + QLatin1Char(']');
        m_lines.push_back(header);
        m_lines.push_back(nl);
    } else {
        m_lines.insert(m_lines.begin() + lastOfSection + 1, nl);
    }
    m_dirty = true;
}

void IniStore::writeBool(const QString& section, const QString& key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniStore::writeInteger(const QString& section, const QString& key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniStore::writeFloat(const QString& section, const QString& key, double value)
{
    // With 15 significant digits, 0.1 is written as "0.1".
    writeString(section, key, QString::number(value, 'g', 15));
}

bool IniStore::save()
{
    if (!m_loadOk) {
        // Never overwrite a file whose content we could not read.
        return false;
    }
    if (!m_dirty)
        return true;
    QString text;
    for (const Line& l : m_lines)
        text += l.text + QStringLiteral("\r\n");
    QByteArray bytes;
    if (m_utf16) {
        bytes = QByteArray("\xFF\xFE", 2);
        bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    } else {
        // Files read as CP949 or the local code page are written back as UTF-8 without a mark.
        bytes = text.toUtf8();
    }
    // A failure (a full disk) leaves the old file as it was.
    if (!platform::writeFileAtomically(m_path, bytes, &m_error))
        return false;
    // m_dirty is cleared only after a successful write, so a failed save can be retried.
    m_dirty = false;
    return true;
}
