// The demo service's HTTP request reader on its own: what it makes of a
// request, and that bytes arriving one at a time give the same result as
// all at once (the network splits requests anywhere).
#include "HttpListener.h"

#include <gtest/gtest.h>

using demo::HttpRequest;
using demo::RequestReader;
using Status = RequestReader::Status;

namespace {

// Small enough that a test shows the body limit with a few bytes.
constexpr qsizetype kMaxBody = 16;

// What one reading of an input ended with; `used` adds up the bytes the reader accepted, so a test
// can tell how many were left over for a pipelined next request.
struct Outcome {
    Status status = Status::NeedMore;
    int refusal = 0;
    qsizetype used = 0;
    bool askedToContinue = false;
    HttpRequest request;
};

// Feeds `input` in slices of `step` bytes and stops once the status leaves NeedMore or a slice is
// not fully taken. In the "length" case the reader completes after "hello", so the trailing "GET"
// is never taken: `used` ends three short of the input, whether it was sent whole or byte by byte.
Outcome readAll(const QByteArray& input, qsizetype step)
{
    RequestReader reader(kMaxBody);
    Outcome out;
    for (qsizetype at = 0; at < input.size() && reader.status() == Status::NeedMore; at += step) {
        const QByteArrayView piece = QByteArrayView(input).sliced(at, std::min(step, input.size() - at));
        const qsizetype used = reader.feed(piece);
        out.used += used;
        // takeContinue is called first so that it runs after every slice and its flag is consumed
        // each time; the OR keeps a request to continue that was seen in an earlier slice.
        out.askedToContinue = reader.takeContinue() || out.askedToContinue;
        // A slice taken only in part means the reader finished or refused partway through it, and
        // the rest belongs to whatever comes next.
        if (used < piece.size())
            break;
    }
    out.status = reader.status();
    out.refusal = reader.refusal();
    // take is called only for a complete request; a refused or unfinished one leaves the request
    // default-constructed.
    if (out.status == Status::Complete)
        out.request = reader.take();
    return out;
}

} // namespace

TEST(RequestReader, ReadsRequestsAndRefusesWhatBreaksTheRules)
{
    struct Case {
        const char* name;
        QByteArray input;
        Status status;
        int refusal;
        QByteArray body; // of a complete request
        // Defaults to zero, so only the cases with trailing bytes need to state it.
        qsizetype rest = 0; // bytes left for the next request
    };
    // Filling the header limit with a value alone, after the request line and "X: ", pushes the
    // head past kMaxHeadBytes before any blank line, which is why that case expects 431 rather
    // than NeedMore.
    const QByteArray big(RequestReader::kMaxHeadBytes, 'h');
    const Case cases[] = {
        { "no body, pipelined", "GET /a?b=1 HTTP/1.1\r\nHost: x\r\n\r\nGET /next", Status::Complete, 0, "",
            9 },
        { "length", "POST /a HTTP/1.1\r\nContent-Length: 5\r\n\r\nhelloGET", Status::Complete, 0, "hello",
            3 },
        { "chunked with extension and trailer",
            "POST /a HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n5;x=1\r\nhello\r\n6\r\n world\r\n0\r\n"
            "Trailer: t\r\n\r\n",
            Status::Complete, 0, "hello world" },
        { "bare line feeds", "POST /a HTTP/1.1\nContent-Length: 2\n\nok", Status::Complete, 0, "ok" },
        { "blank lines before it", "\r\n\r\nGET / HTTP/1.1\r\n\r\n", Status::Complete, 0, "" },
        { "length at the limit", "POST / HTTP/1.1\r\nContent-Length: 16\r\n\r\n0123456789abcdef",
            Status::Complete, 0, "0123456789abcdef" },
        { "length over the limit", "POST / HTTP/1.1\r\nContent-Length: 17\r\n\r\n", Status::Refused, 413,
            "" },
        { "one chunk over the limit", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n11\r\n",
            Status::Refused, 413, "" },
        { "chunks adding up past the limit",
            "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n8\r\n01234567\r\n8\r\n01234567\r\n1\r\n",
            Status::Refused, 413, "" },
        { "length and chunked", "POST / HTTP/1.1\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n",
            Status::Refused, 400, "" },
        { "two lengths", "POST / HTTP/1.1\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\n", Status::Refused,
            400, "" },
        { "signed length", "POST / HTTP/1.1\r\nContent-Length: +3\r\n\r\n", Status::Refused, 400, "" },
        { "unknown coding", "POST / HTTP/1.1\r\nTransfer-Encoding: gzip\r\n\r\n", Status::Refused, 501, "" },
        { "bad chunk size", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", Status::Refused,
            400, "" },
        { "chunk without its line end", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nab\r\n",
            Status::Refused, 400, "" },
        { "blank before a colon", "GET / HTTP/1.1\r\nHost : x\r\n\r\n", Status::Refused, 400, "" },
        { "folded header", "GET / HTTP/1.1\r\nA: b\r\n c\r\n\r\n", Status::Refused, 400, "" },
        { "other version", "GET / HTTP/2.0\r\n\r\n", Status::Refused, 400, "" },
        { "no request line", "GARBAGE\r\n\r\n", Status::Refused, 400, "" },
        { "header too long", "GET / HTTP/1.1\r\nX: " + big, Status::Refused, 431, "" },
        { "half a header", "GET / HTTP/1.1\r\nHost: x\r\n", Status::NeedMore, 0, "" },
    };
    // Each case is read in one piece and one byte at a time; the two must agree, which shows that
    // the reader carries its state across any split.
    for (const Case& c : cases) {
        const Outcome whole = readAll(c.input, c.input.size());
        const Outcome bytewise = readAll(c.input, 1);
        for (const Outcome* outcome : { &whole, &bytewise }) {
            SCOPED_TRACE(std::string(c.name) + (outcome == &whole ? " (whole)" : " (byte by byte)"));
            EXPECT_EQ(outcome->status, c.status);
            EXPECT_EQ(outcome->refusal, c.refusal);
            if (c.status == Status::Complete) {
                EXPECT_EQ(outcome->request.body, c.body);
                // In "no body, pipelined" the 9 bytes of "GET /next" stay unread and are counted
                // here.
                EXPECT_EQ(c.input.size() - outcome->used, c.rest);
            }
        }
    }
}

// Checks what the reader leaves for handlers: a decoded path beside an undecoded raw query, a
// header found by a lowercase name with its blanks trimmed, Connection: close, and the body.
TEST(RequestReader, KeepsWhatTheHandlersRead)
{
    RequestReader reader(kMaxBody);
    const QByteArray input = "PATCH /tablet/%ED%95%9C?shop=1001&q=%20 HTTP/1.1\r\nX-Name:  Value \r\n"
                             "Connection: close\r\nExpect: 100-continue\r\nContent-Length: 2\r\n\r\n";
    EXPECT_EQ(reader.feed(input), input.size());
    // The continue flag is raised once the head is read, before any body, and reading it clears
    // it.
    EXPECT_TRUE(reader.takeContinue()) << "asked once the header is in, before the body";
    EXPECT_FALSE(reader.takeContinue());
    EXPECT_EQ(reader.feed("{}"), 2);
    ASSERT_EQ(reader.status(), Status::Complete);
    const HttpRequest r = reader.take();
    EXPECT_EQ(r.method, "PATCH");
    EXPECT_EQ(r.path, QStringLiteral("/tablet/한"));
    EXPECT_EQ(r.rawQuery, "shop=1001&q=%20");
    EXPECT_EQ(r.queryValue(QStringLiteral("q")), QStringLiteral(" "));
    EXPECT_EQ(r.header("x-name"), "Value");
    EXPECT_TRUE(r.closeAfter);
    EXPECT_EQ(r.body, "{}");
    // Taking the request resets the reader, so the same object reads the HTTP/1.0 requests below.
    EXPECT_EQ(reader.status(), Status::NeedMore) << "ready for the next request";

    // HTTP/1.0 ends the connection unless it asks to keep it; other methods
    // are named OTHER.
    for (const auto& [input10, close] : { std::pair { QByteArray("GET / HTTP/1.0\r\n\r\n"), true },
             std::pair { QByteArray("GET / HTTP/1.0\r\nConnection: keep-alive\r\n\r\n"), false } }) {
        reader.feed(input10);
        EXPECT_EQ(reader.take().closeAfter, close) << input10.toStdString();
    }
    // A method the reader does not know still completes, under the name OTHER.
    reader.feed("BREW / HTTP/1.1\r\n\r\n");
    EXPECT_EQ(reader.take().method, "OTHER");
}
