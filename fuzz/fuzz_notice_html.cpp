// A notice's HTML from the service, reduced: whatever comes in, the result is
// allowed, well-formed HTML within the limits, reduces again to itself (when
// no limit cut it), and Qt's text layout at the notice window's width ends
// (libFuzzer's -timeout reports one that does not).
#include "NoticeHtmlCheck.h"
#include "logic/NoticeHtml.h"

#include <QFont>
#include <QGuiApplication>
#include <QTextDocument>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void ensureApplication()
{
    static int argc = 1;
    static char name[] = "fuzz_notice_html";
    static char* argv[] = { name, nullptr };
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(argc, argv);
}

[[noreturn]] void fail(const char* what, const QString& detail, const QString& reduced)
{
    std::fprintf(stderr, "%s: %s\nreduced: %s\n", what, qPrintable(detail), qPrintable(reduced.left(2000)));
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ensureApplication();
    const QString html = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString reduced = noticehtml::reduce(html);
    if (const QString fault = noticecheck::fault(reduced); !fault.isEmpty())
        fail("not what the reducer may write", fault, reduced);
    // A cut ("…") or the style-change limit may end a second pass elsewhere.
    const bool cut = reduced.endsWith(QChar(0x2026)) || reduced.count(u'<') >= noticehtml::kMaxStyleRuns;
    if (!cut) {
        const QString again = noticehtml::reduce(reduced);
        if (again != reduced)
            fail("reduced again, it changes", again.left(2000), reduced);
    }
    // Laid out as the notice window does.
    QTextDocument doc;
    doc.setDocumentMargin(0);
    QFont font;
    font.setPixelSize(19);
    doc.setDefaultFont(font);
    doc.setHtml(reduced);
    doc.setTextWidth(500);
    (void)doc.size();
    return 0;
}
