// The INI store on any file: reading never fails hard, and a value written
// into the file and saved is the value read back after loading it again.
#include "base/IniStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

// Letters and digits only: section and key names the program uses.
QString name(const QByteArray& bytes)
{
    QString out;
    for (const char c : bytes) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')
            out += QLatin1Char(c);
    }
    return out.isEmpty() ? QStringLiteral("k") : out;
}

// A value as the program writes them: printable, no surrounding blanks or
// quotes, within the read length.
QString value(const QByteArray& bytes)
{
    QString out = QString::fromUtf8(bytes).left(2047);
    out.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    for (;;) {
        out = out.trimmed();
        if (out.size() < 2 || (out.front() != QLatin1Char('"') && out.front() != QLatin1Char('\'')))
            return out;
        out.remove(0, 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Input: file bytes, then after the last 0xFF 0x00 pair three parts
    // separated by 0x00: section, key, value.
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype split = input.lastIndexOf(QByteArray("\xFF\x00", 2));
    const QByteArray file = split < 0 ? input : input.left(split);
    const QList<QByteArray> parts = split < 0 ? QList<QByteArray>() : input.mid(split + 2).split('\0');

    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/fuzz-ini-XXXXXX"));
    const QString path = dir.filePath(QStringLiteral("setting.ini"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        abort();
    f.write(file);
    f.close();

    IniStore ini(path);
    if (!ini.loaded())
        abort(); // a file we just wrote is always readable
    (void)ini.readString(QStringLiteral("PunchlyPos2"), QStringLiteral("Token"), {});
    (void)ini.readBool(QStringLiteral("PunchlyPos2"), QStringLiteral("AutoLogin"), false);
    (void)ini.readInteger(QStringLiteral("PunchlyPos2"), QStringLiteral("Notice"), 0);
    (void)ini.readFloat(QStringLiteral("PunchlyPos2"), QStringLiteral("Percent"), 0);

    const QString section = name(parts.value(0));
    const QString key = name(parts.value(1));
    const QString text = value(parts.value(2));
    ini.writeString(section, key, text);
    if (!ini.save())
        abort();
    const IniStore again(path);
    if (again.readString(section, key, QStringLiteral("\x01missing")) != text)
        abort(); // what was written is what is read
    return 0;
}
