// The single-instance lock and the bring-forward socket, seen from outside:
// raw sockets play the later starts.
#include "platform/Platform.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using testsupport::waitFor;

namespace {

sockaddr_un addressOf(const QString& path)
{
    // The zero fill leaves a terminating NUL after the copied bytes, provided the encoded path is
    // shorter than sun_path.
    sockaddr_un address;
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    const QByteArray bytes = QFile::encodeName(path);
    std::memcpy(address.sun_path, bytes.constData(), size_t(bytes.size()));
    return address;
}

int connectTo(const QString& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un address = addressOf(path);
    // This returns -1 when nothing listens at the path, as with a socket file left bound after a
    // crash. The caller owns and closes a returned fd.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void send(int fd, const char* text)
{
    // The whole text goes out in one write. An ASSERT here ends only this helper, not the calling
    // test.
    ASSERT_EQ(::write(fd, text, std::strlen(text)), ssize_t(std::strlen(text)));
}

// Whether some open file description other than the holder's can lock `path` now.
bool lockable(const QString& path)
{
    // A missing lock file counts as lockable. The open gets a fresh open file description, and
    // flock conflicts between descriptions even within one process, so a held lock is detected.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR);
    if (fd < 0)
        return true;
    // LOCK_NB makes a held lock fail at once instead of blocking the test.
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

mode_t modeOf(const QString& path)
{
    struct stat st;
    // lstat does not follow a link, so the file's own type and mode are returned. A missing file
    // gives 0.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode : 0;
}

// Points the temporary folder (where the lock and the socket live) at a
// folder of the test's own.
class SingleInstance : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        savedTmp = qgetenv("TMPDIR");
        // On Unix QDir::tempPath() reads TMPDIR. The assert confirms that the platform code will
        // put the lock and the socket in this test's folder.
        qputenv("TMPDIR", QFile::encodeName(tmp.path()));
        ASSERT_EQ(QDir::tempPath(), QDir(tmp.path()).canonicalPath());
    }
    void TearDown() override
    {
        // Releasing before TMPDIR is restored lets the files come out of the test's own folder.
        platform::releaseSingleInstance();
        qputenv("TMPDIR", savedTmp);
    }
    QString path(const QString& fileName) const { return QDir::tempPath() + QLatin1Char('/') + fileName; }

    QTemporaryDir tmp;
    QByteArray savedTmp;
    // The file names the platform code is expected to use for "Mutex_Test": the name, a dash and
    // the uid; the lock adds ".lock".
    const QString name = QStringLiteral("Mutex_Test-") + QString::number(::getuid());
};

TEST_F(SingleInstance, RequestsArriveSplitInterleavedAndAfterACrash)
{
    // A crashed instance's socket file: bound, never unlinked, nobody listening.
    const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un staleAddress = addressOf(path(name));
    ASSERT_EQ(::bind(stale, reinterpret_cast<const sockaddr*>(&staleAddress), sizeof staleAddress), 0);
    ::close(stale);
    // A refused connect shows that the stale socket file exists but nobody serves it.
    ASSERT_EQ(connectTo(path(name)), -1);

    int requests = 0;
    bool releaseOnSecond = true;
    // Acquiring must succeed over the stale file. The handler counts the requests and gives up the
    // instance on the second.
    ASSERT_TRUE(platform::acquireSingleInstance(QStringLiteral("Mutex_Test"), QString(), [&] {
        // The handler may give the instance up at once, as a restart does.
        if (++requests == 2 && releaseOnSecond)
            platform::releaseSingleInstance();
    }));
    // The held lock refuses any other open file description.
    EXPECT_FALSE(lockable(path(name + QStringLiteral(".lock"))));
    EXPECT_TRUE(S_ISSOCK(modeOf(path(name))));
    EXPECT_EQ(modeOf(path(name)) & 0777, 0600u);
    EXPECT_EQ(modeOf(path(name + QStringLiteral(".lock"))) & 0777, 0600u);

    // Three connections: a sends "10" now and the rest of its line later; b sends the complete
    // digits after a junk prefix "xx" but no newline; quiet closes without sending anything.
    const int a = connectTo(path(name));
    const int b = connectTo(path(name));
    const int quiet = connectTo(path(name));
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    ASSERT_GE(quiet, 0);
    send(a, "10");
    send(b, "xx1036");
    ::close(quiet);
    // For 300 ms no request may count, because no connection has sent a newline yet.
    EXPECT_FALSE(waitFor([&] { return requests > 0; }, 300)) << "no request is whole yet";

    // a's two writes join into "1036\n", so bytes are kept per connection until a newline ends the
    // line.
    send(a, "36\n");
    ASSERT_TRUE(waitFor([&] { return requests == 1; }));
    char byte;
    EXPECT_EQ(::read(a, &byte, 1), 0) << "the served peer is closed";
    // b's line "xx1036\n" still counts, as the second request, and the handler releases the
    // instance from inside it.
    send(b, "\n");
    ASSERT_TRUE(waitFor([&] { return requests == 2; }));
    ::close(a);
    ::close(b);

    // Given up: both files are gone and the next start takes over.
    EXPECT_FALSE(QFile::exists(path(name)));
    EXPECT_FALSE(QFile::exists(path(name + QStringLiteral(".lock"))));
    releaseOnSecond = false;
    requests = 0;
    // The same process can take the instance again with a fresh handler.
    ASSERT_TRUE(
        platform::acquireSingleInstance(QStringLiteral("Mutex_Test"), QString(), [&] { ++requests; }));
    const int c = connectTo(path(name));
    ASSERT_GE(c, 0);
    send(c, "1036\n");
    EXPECT_TRUE(waitFor([&] { return requests == 1; }));
    ::close(c);
}

TEST_F(SingleInstance, ASocketPathTooLongIsReportedAndTheLockStillHolds)
{
    // A folder name of 100 characters makes the socket path longer than sun_path, so listening
    // fails while the lock file, which has no such limit, is still created.
    const QString deep = tmp.path() + QLatin1Char('/') + QString(100, QLatin1Char('d'));
    ASSERT_TRUE(QDir().mkpath(deep));
    qputenv("TMPDIR", QFile::encodeName(deep));
    QStringList output;
    platform::setDebugOutputHook([&output](const QString& line) { output << line; });
    const bool first = platform::acquireSingleInstance(QStringLiteral("Mutex_Test"), QString(), {});
    platform::setDebugOutputHook({});
    EXPECT_TRUE(first);
    // The failure produces exactly one debug line, and acquiring still returns true with the lock
    // held.
    ASSERT_EQ(output.size(), 1);
    EXPECT_TRUE(output[0].startsWith(QStringLiteral("[SingleInstance] listen err : ")))
        << output[0].toStdString();
    EXPECT_FALSE(lockable(deep + QLatin1Char('/') + name + QStringLiteral(".lock")));
    platform::releaseSingleInstance();
    // Releasing removes the lock file too, leaving the folder empty.
    EXPECT_EQ(QDir(deep).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

} // namespace
