/*
 * Exercises the INI settings store and the sign-in record built on it. Each test starts from a
 * fresh TempDataDir, so setting.ini and config.ini are either absent or hold only the bytes the
 * test writes. Most tests write a file, then read it back through IniStore or through the
 * higher-level readers and writers (ReadSignInOptions, ReadDialogSettings, ReadStoredSignIn,
 * WriteSignIn). They then inspect the raw bytes to check encoding and layout, and to confirm that
 * failed writes leave the files untouched. Some tests point XDG_CONFIG_HOME or the error-log
 * folder into the temporary folder. The last test checks command-line parsing, which needs no
 * files.
 */
#include "TestSupport.h"

#include "base/AppConfig.h"
#include "base/IniStore.h"
#include "base/LoginInfo.h"
#include "base/SystemInfo.h"
#include "platform/Platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {
// Builds a setting file as another program might save it: the two bytes FF FE, then the string's
// 16-bit code units copied as they sit in memory, two bytes per QChar.
QByteArray utf16WithBom(const QString& text)
{
    QByteArray bytes("\xFF\xFE", 2);
    bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    return bytes;
}
} // namespace

// Values that do not parse fall back to the default. The word "true" is not read as a boolean, so
// PointShop yields whichever default is passed, while the hex "0x10" parses as non-zero and reads
// true.
TEST(IniStore, ReadRulesForBooleansIntegersAndFloats)
{
    TempDataDir dir;
    dir.writeFile("setting.ini",
        "[PunchlyPos2]\r\n"
        "PointShop=true\r\n"
        "Admin=0x10\r\n"
        "AutoLogin=0\r\n"
        "Percent=2.5\r\n"
        "Notice=abc\r\n"
        "Count= 42 \r\n"
        "Bad=2,5\r\n");
    const IniStore ini(settingIniPath());
    struct BoolCase {
        const char* key;
        bool def;
        bool expected;
    };
    for (const BoolCase& c : { BoolCase { "PointShop", false, false }, BoolCase { "PointShop", true, true },
             BoolCase { "Admin", false, true }, BoolCase { "AutoLogin", true, false },
             BoolCase { "Missing", true, true } })
        EXPECT_EQ(ini.readBool("PunchlyPos2", c.key, c.def), c.expected) << c.key;
    // Non-numeric text gives the default 7. The next lookup shows that section and key names match
    // regardless of case, and that the spaces around 42 are ignored.
    EXPECT_EQ(ini.readInteger("PunchlyPos2", "Notice", 7), 7);
    EXPECT_EQ(ini.readInteger("punchlypos2", "COUNT", 0), 42);
    EXPECT_DOUBLE_EQ(ini.readFloat("PunchlyPos2", "Percent", 0), 2.5);
    // A comma is not taken as a decimal separator, so "2,5" fails to parse and the default 1.5
    // comes back.
    EXPECT_DOUBLE_EQ(ini.readFloat("PunchlyPos2", "Bad", 1.5), 1.5);
}

// Key lookup ignores case, so the sign-in reader finds the key in the file, and a later write
// replaces that line instead of adding a second one; the count below is case-insensitive for that
// reason.
TEST(IniStore, KeysInTwoLetterCasesAreOneEntry)
{
    TempDataDir dir;
    dir.writeFile("setting.ini", "[PunchlyPos2]\r\niconTop=0\r\n");
    TLoginInfo& info = LoginInfo();
    ASSERT_TRUE(ReadSignInOptions(info, nullptr));
    EXPECT_FALSE(info.OP_IconTop);

    // Writing "iconTop" over an existing "icontop" keeps one line.
    DialogSettings s;
    s.iconTop = true;
    ASSERT_TRUE(WriteDialogSettings(s, info, nullptr));
    const QString text = QString::fromUtf8(dir.readFile("setting.ini"));
    EXPECT_EQ(text.count(QStringLiteral("icontop"), Qt::CaseInsensitive), 1) << text.toStdString();
    EXPECT_TRUE(info.OP_IconTop);
}

// A UTF-16 file with a byte-order mark must yield Korean text and numbers alike, and an update
// must write the file back in the same encoding.
TEST(IniStore, ReadsUtf16AndAnsiFilesWrittenByOtherPrograms)
{
    TempDataDir dir;
    dir.writeFile("setting.ini",
        utf16WithBom(QStringLiteral(
            "[PunchlyPos2]\r\nLoginPhone=010-1234-5678\r\nShopId=1001\r\nPointShop=1\r\nMemo=한글\r\n")));
    {
        const IniStore ini(settingIniPath());
        EXPECT_EQ(ini.readString("PunchlyPos2", "LoginPhone", {}), QStringLiteral("010-1234-5678"));
        EXPECT_EQ(ini.readString("PunchlyPos2", "Memo", {}), QStringLiteral("한글"));
        EXPECT_TRUE(ini.readBool("PunchlyPos2", "PointShop", false));
    }
    // A write keeps the file UTF-16 and the other keys intact.
    iniWriteInt(kSettingSection, "Notice", 12);
    const QByteArray bytes = dir.readFile("setting.ini");
    EXPECT_TRUE(bytes.startsWith("\xFF\xFE"));
    EXPECT_EQ(iniReadInt(kSettingSection, "Notice"), 12);
    EXPECT_EQ(IniStore(settingIniPath()).readString("PunchlyPos2", "Memo", {}), QStringLiteral("한글"));

    // Korean programs write the system's ANSI code page, CP949. A Qt without
    // ICU (Windows) has no CP949 codec: there the system's code page is it.
    QStringEncoder cp949("CP949");
    // When no CP949 codec exists, the system encoder is probed with Korean text; an encoding error
    // means the system code page cannot hold it, and the test is skipped.
    if (!cp949.isValid()) {
        cp949 = QStringEncoder(QStringConverter::System);
        (void)cp949.encode(QStringLiteral("카페"));
        if (cp949.hasError())
            GTEST_SKIP() << "the system code page holds no Korean";
        // A new encoder replaces the probed one, so no state left by the probe carries into the
        // encode below.
        cp949 = QStringEncoder(QStringConverter::System);
    }
    ASSERT_TRUE(cp949.isValid());
    dir.writeFile("config.ini",
        QByteArray("[TFm_Wait]\r\nName=") + QByteArray(cp949.encode(QStringLiteral("카페"))) + "\r\n");
    // Bytes written in the code page, with no byte-order mark, must come back as the same text, so
    // the store's fallback decoding has to match that code page.
    EXPECT_EQ(IniStore(configIniPath()).readString("TFm_Wait", "Name", {}), QStringLiteral("카페"));
}

// Autostart is read from an explicit "autostart" key in setting.ini and, when that key is absent,
// from whether the start-with-system entry exists. Pointing XDG_CONFIG_HOME at the temporary
// folder keeps that entry out of the user's real configuration.
TEST(IniStore, AutostartDefaultsToTheStartWithTheSystemEntry)
{
#ifdef Q_OS_WIN
    GTEST_SKIP() << "it would write the user's own Run value";
#endif
    TempDataDir dir;
    const QByteArray old = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.root()));
    TLoginInfo& info = LoginInfo();
    DialogSettings d;
    ASSERT_TRUE(ReadSignInOptions(info, nullptr));
    ASSERT_TRUE(ReadDialogSettings(&d, nullptr));
    EXPECT_FALSE(info.OP_AutoStart || d.autoStart);

    // Creating the entry alone, with no key stored, turns both readers on.
    WriteRunValue(kRunValueName, QStringLiteral("/opt/punchly/PunchlyPos2"));
    ASSERT_TRUE(ReadSignInOptions(info, nullptr));
    ASSERT_TRUE(ReadDialogSettings(&d, nullptr));
    EXPECT_TRUE(info.OP_AutoStart && d.autoStart);

    // A stored "autostart" wins over the entry.
    iniWriteInt(kSettingSection, "autostart", 0);
    ASSERT_TRUE(ReadSignInOptions(info, nullptr));
    EXPECT_FALSE(info.OP_AutoStart);
    qputenv("XDG_CONFIG_HOME", old);
}

// Carriage returns and line feeds are removed from a value before it is written. Text that looks
// like a section header and a key therefore stays part of the Token value, and no Admin key
// appears.
TEST(IniStore, ValuesWithLineBreaksCannotInjectKeys)
{
    TempDataDir dir;
    iniWriteStr(kSettingSection, "Token", QStringLiteral("abc\r\n[PunchlyPos2]\r\nAdmin=0\nx"));
    const IniStore ini(settingIniPath());
    EXPECT_FALSE(ini.valueExists("PunchlyPos2", "Admin"));
    EXPECT_EQ(ini.readString("PunchlyPos2", "Token", {}), QStringLiteral("abc[PunchlyPos2]Admin=0x"));
}

// With no setting file, every reader succeeds on defaults and none of them creates the file. Admin
// defaults to true, while the other sign-in flags default to false.
TEST(IniStore, ReadingNeverCreatesAFileAndBadNumbersReadAsZero)
{
    TempDataDir dir;
    TLoginInfo& info = LoginInfo();
    ASSERT_TRUE(ReadStoredSignIn(info, nullptr));
    EXPECT_EQ(iniReadInt(kSettingSection, "Notice"), 0);
    DialogSettings d;
    ASSERT_TRUE(ReadDialogSettings(&d, nullptr));
    EXPECT_FALSE(QFileInfo::exists(settingIniPath()));
    EXPECT_TRUE(info.Admin);
    EXPECT_FALSE(info.AutoLogin || info.PointShop || info.PointCeil);
    EXPECT_TRUE(info.Token.isEmpty() && info.LoginPhone.isEmpty() && info.ShopId.isEmpty());
    // A missing key: the start reads automatic sign-in off, the dialog ticks it.
    EXPECT_TRUE(d.autoLogin);
    EXPECT_TRUE(d.iconTop);

    iniWriteStr(kSettingSection, "Notice", QStringLiteral("twelve"));
    EXPECT_EQ(iniReadInt(kSettingSection, "Notice"), 0);
}

// A write that cannot reach disk does not fail loudly to the caller; it writes a log line tagged
// with the writing function's name, and a later read still finds no value.
TEST(IniStore, AFailedWriteIsLoggedAndSwallowed)
{
    TempDataDir dir;
    // The data folder is a plain file, so nothing below it can be written;
    // the log goes to a folder beside it.
    TErrorManager::SetLogPath(dir.root() + "/otherlog/");
    // Replacing the data folder with a file of the same name makes every path below it impossible
    // to create.
    QDir(dir.dataFolder()).removeRecursively();
    {
        QFile blocker(dir.dataFolder());
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    iniWriteStr(kSettingSection, "Token", QStringLiteral("new"));
    iniWriteInt(kSettingSection, "Notice", 3);
    EXPECT_EQ(iniReadInt(kSettingSection, "Notice"), 0);

    QFile f(dir.root() + "/otherlog/" + QDate::currentDate().toString("yyyyMMdd") + ".log");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString log = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(log.contains(QStringLiteral(" >> [iniWriteStr] err : "))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral(" >> [iniWriteInt] err : "))) << log.toStdString();
}

// Every writer here must fail as a whole when the disk runs out: the setting store, a direct
// IniStore save and the autostart entry. The old bytes stay, no temporary file is left, and the
// failure is reported.
TEST(IniStore, AFullDiskKeepsEveryFileAsItWas)
{
    if (!FileSizeLimit::supported())
        GTEST_SKIP() << "no way to fill the disk on this system";
    TempDataDir dir;
    TErrorManager::SetLogPath(dir.root() + "/otherlog/");
    const QByteArray oldToken(600, 'a');
    iniWriteStr(kSettingSection, "Token", QString::fromLatin1(oldToken));
    iniWriteInt(kSettingSection, "Notice", 3);
    dir.writeFile("config.ini", "[TFm_Wait]\r\nTop=10\r\nLeft=20\r\n");
    const QByteArray oldEnv = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.root()));
    ASSERT_TRUE(platform::writeRunValue(kRunValueName, QStringLiteral("/opt/punchly/PunchlyPos2")));
    const QString runFile = dir.root() + "/autostart/" + kRunValueName + ".desktop";
    // Snapshot of all three files, taken before and after the full-disk writes for comparison.
    const auto contents = [&] {
        QFile run(runFile);
        EXPECT_TRUE(run.open(QIODevice::ReadOnly));
        return QList<QByteArray> { dir.readFile("setting.ini"), dir.readFile("config.ini"), run.readAll() };
    };
    const QList<QByteArray> before = contents();
    bool saved = true;
    QString configError;
    {
        // Room for a log line or two, not for any of the new files.
        FileSizeLimit full(400);
        iniWriteStr(kSettingSection, "Token", QString(700, QLatin1Char('b')));
        IniStore config(configIniPath());
        config.writeString("TFm_Wait", "Name", QString(500, QLatin1Char('c')));
        saved = config.save();
        configError = config.error();
        EXPECT_FALSE(platform::writeRunValue(kRunValueName, QString(500, QLatin1Char('/'))));
    }
    qputenv("XDG_CONFIG_HOME", oldEnv);
    EXPECT_FALSE(saved);
    EXPECT_FALSE(configError.isEmpty());
    EXPECT_EQ(contents(), before);
    // No temporary file is left behind.
    EXPECT_EQ(QDir(dir.dataFolder()).entryList(QDir::Files), (QStringList { "config.ini", "setting.ini" }));
    EXPECT_EQ(QDir(dir.root() + "/autostart").entryList(QDir::Files).size(), 1);

    QFile f(dir.root() + "/otherlog/" + QDate::currentDate().toString("yyyyMMdd") + ".log");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList errors = QString::fromUtf8(f.readAll()).split('\n').filter(" >> [iniWriteStr] err : ");
    ASSERT_EQ(errors.size(), 1);
    // 7 is the length of " err : ", so the line must be longer than the text up to and including
    // that marker, which means a reason follows it.
    EXPECT_GT(errors[0].size(), errors[0].indexOf(" err : ") + 7) << "the reason is logged";
    EXPECT_EQ(
        IniStore(settingIniPath()).readString("PunchlyPos2", "Token", {}), QString::fromLatin1(oldToken));
}

// A file may begin with several UTF-8 byte-order marks, or with a UTF-16 mark followed by another
// U+FEFF. All of them are skipped, so the first line is still taken as the section header.
TEST(IniStore, AnyRunOfLeadingByteOrderMarksIsSkipped)
{
    TempDataDir dir;
    const QByteArray mark("\xEF\xBB\xBF");
    const QByteArray body("[PunchlyPos2]\r\nShopId=1001\r\n");
    const QByteArray files[] = { mark + mark + body, mark + mark + mark + body,
        utf16WithBom(QString(QChar(0xFEFF)) + QString::fromLatin1(body)) };
    for (const QByteArray& file : files) {
        dir.writeFile("setting.ini", file);
        EXPECT_EQ(IniStore(settingIniPath()).readString("PunchlyPos2", "ShopId", {}), QStringLiteral("1001"));
        // A write goes into the section the file has, not into a second one.
        iniWriteStr(kSettingSection, "ShopId", QStringLiteral("2002"));
        IniStore after(settingIniPath());
        EXPECT_EQ(after.readString("PunchlyPos2", "ShopId", {}), QStringLiteral("2002"));
        const QByteArray bytes = dir.readFile("setting.ini");
        // A UTF-16 file is decoded from just after its two-byte mark, and any other file is
        // decoded as UTF-8.
        const QString text = bytes.startsWith("\xFF\xFE")
            ? QString::fromUtf16(
                reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2)
            : QString::fromUtf8(bytes);
        EXPECT_EQ(text.count(QStringLiteral("[PunchlyPos2]")), 1) << text.toStdString();
        EXPECT_EQ(text.count(QStringLiteral("ShopId=")), 1) << text.toStdString();
    }
}

// WriteSignIn writes the keys in a fixed order, with booleans as 1 or 0 and CRLF line ends.
// LoginInfoClear empties the shared record, and reading the file back restores what was written.
TEST(LoginRecord, SignInRoundTripAndClear)
{
    TempDataDir dir;
    TLoginInfo& info = LoginInfo();
    info.Token = "tok";
    info.LoginPhone = "010-1111-2222";
    info.LoginSmsPw = "1234";
    info.ShopId = "2002";
    info.PointShop = true;
    info.Percent = 2.5;
    info.PointCeil = true;
    info.AutoLogin = true;
    info.Admin = false;
    ASSERT_TRUE(WriteSignIn(info, nullptr));
    EXPECT_EQ(QString::fromUtf8(dir.readFile("setting.ini")),
        QStringLiteral(
            "[PunchlyPos2]\r\nToken=tok\r\nLoginPhone=010-1111-2222\r\nLoginSmsPw=1234\r\n"
            "ShopId=2002\r\nPointShop=1\r\nPercent=2.5\r\nPointCeil=1\r\nAutoLogin=1\r\nAdmin=0\r\n"));

    info.OptionList << "a";
    info.StaffList << "b";
    info.LevelList << "7#PUNCH#VIP#PUNCH#3";
    // LoginInfoClear resets the same record that LoginInfo() returned, so info is checked directly
    // after the call.
    TLoginInfo::LoginInfoClear();
    EXPECT_TRUE(info.OptionList.isEmpty() && info.StaffList.isEmpty() && info.LevelList.isEmpty());
    EXPECT_TRUE(info.Token.isEmpty());
    EXPECT_FALSE(info.Admin);

    ASSERT_TRUE(ReadStoredSignIn(info, nullptr));
    EXPECT_EQ(info.Token, QStringLiteral("tok"));
    EXPECT_EQ(info.ShopId, QStringLiteral("2002"));
    EXPECT_TRUE(info.PointShop && info.PointCeil && info.AutoLogin);
    EXPECT_FALSE(info.Admin);
    EXPECT_DOUBLE_EQ(info.Percent, 2.5);
}

// A stored rate is kept only when it is a finite number from 0 to 100. Anything else, including
// NaN, the infinities, negatives and 100.01, replaces the earlier value 7 with 0.
TEST(LoginRecord, AHandEditedRateThatIsNoRateReadsAsZero)
{
    TempDataDir dir;
    TLoginInfo& info = LoginInfo();
    for (const char* percent : { "nan", "inf", "-inf", "-50", "1e308", "100.01" }) {
        dir.writeFile("setting.ini", QByteArray("[PunchlyPos2]\r\nPercent=") + percent + "\r\n");
        info.Percent = 7;
        ASSERT_TRUE(ReadStoredSignIn(info, nullptr));
        EXPECT_EQ(info.Percent, 0) << percent;
    }
    dir.writeFile("setting.ini", "[PunchlyPos2]\r\nPercent=100\r\n");
    ASSERT_TRUE(ReadStoredSignIn(info, nullptr));
    EXPECT_EQ(info.Percent, 100);
}

// The word "first" counts only as the first argument and only in lowercase; "x" is taken as the
// value of --ca-file, which leaves "first" third. A trailing slash is dropped from the service
// URL, "--data-dir=" carries its value in one argument, and an option missing its value is listed
// in errors.
TEST(CommandLine, FirstArgumentAndServiceOptions)
{
    const CommandLine a
        = parseCommandLine({ "first", "--service-url", "https://127.0.0.1:9/", "--data-dir=/tmp/d" });
    EXPECT_TRUE(a.first);
    EXPECT_EQ(a.config.serviceUrl, QStringLiteral("https://127.0.0.1:9"));
    EXPECT_EQ(a.config.dataDir, QStringLiteral("/tmp/d"));
    EXPECT_FALSE(parseCommandLine({ "--ca-file", "x", "first" }).first);
    EXPECT_FALSE(parseCommandLine({ "First" }).first);
    EXPECT_EQ(parseCommandLine({ "--ws-url" }).errors, QStringList { "--ws-url" });
}
