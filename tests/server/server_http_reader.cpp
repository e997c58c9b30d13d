// The request reader on its own: whole requests, partial ones, and the shapes it must refuse.
#include "http_reader.h"

#include <QTest>
#include <QUrl>

using namespace lorenta;

Q_DECLARE_METATYPE(lorenta::HttpLimits)

namespace {
// "request" when parsed, "more" / "more+continue" when incomplete, else the error status.
QByteArray outcome(const HttpReadResult &r)
{
    // Each alternative of the result is rendered as one comparable string. A parsed request shows
    // the method, the decoded path, a '?' that appears even with an empty query, the raw query,
    // the body, the number of bytes consumed, and " close" when the connection is not kept alive.
    // For example, "GET / HTTP/1.0\r\n\r\n" becomes "GET /? body= used=18 close".
    if (const auto *p = std::get_if<HttpParsed>(&r))
        return p->request.method + ' ' + p->request.path.toUtf8() + '?' + p->request.rawQuery + " body=" + p->request.body
               + " used=" + QByteArray::number(p->consumed) + (p->keepAlive ? "" : " close");
    // An incomplete request that also asks the server to send 100 Continue first is marked
    // "more+continue", so the rows can tell the two waits apart.
    if (const auto *m = std::get_if<HttpNeedMore>(&r))
        return m->sendContinue ? "more+continue" : "more";
    // A result that is neither parsed nor incomplete is read as an error and shown by its status
    // number alone.
    return QByteArray::number(std::get<HttpReadError>(r).status);
}
} // namespace

class ServerHttpReaderTest final : public QObject
{
    Q_OBJECT

private slots:
    void reads_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("expected");
        // used counts every byte of the head through its blank line: 32 for the request line, 9
        // for the Host line and 2 for the blank line make 43.
        QTest::newRow("get") << QByteArray("GET /rest/v1/t?a=eq.1 HTTP/1.1\r\nHost: x\r\n\r\n")
                             << QByteArray("GET /rest/v1/t?a=eq.1 body= used=43");
        // The path comes back percent-decoded (%20 becomes a space), while the query keeps its
        // bytes as sent, including '+' and %2C.
        QTest::newRow("decoded path, encoded query")
            << QByteArray("GET /rest/v1/a%20b?n=eq.two+words%2C HTTP/1.1\r\n\r\n")
            << QByteArray("GET /rest/v1/a b?n=eq.two+words%2C body= used=49");
        // Consumption stops after the two body bytes (18 + 19 + 2 + 2 = 41), so the pipelined GET
        // is left in the buffer for the next call.
        QTest::newRow("body by length, next request left")
            << QByteArray("POST /p HTTP/1.1\r\nContent-Length: 2\r\n\r\n{}GET / HTTP/1.1\r\n\r\n")
            << QByteArray("POST /p? body={} used=41");
        // The chunk extension ";x=y" is skipped and the trailer "T: 1" is read past, so used
        // covers the whole message through its final blank line.
        QTest::newRow("chunked with trailer")
            << QByteArray("POST /p HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n3;x=y\r\nabc\r\n2\r\nde\r\n0\r\nT: 1\r\n\r\n")
            << QByteArray("POST /p? body=abcde used=78");
        QTest::newRow("empty post") << QByteArray("POST /p HTTP/1.1\r\nContent-Length: 0\r\n\r\n")
                                    << QByteArray("POST /p? body= used=39");
        // DELETE carries no content: Node's fetch sends it without a length.
        QTest::newRow("delete without a length") << QByteArray("DELETE /p HTTP/1.1\r\n\r\n")
                                                 << QByteArray("DELETE /p? body= used=22");
        // The leading CRLF is skipped but still counted: 2 + 17 + 2 = 21.
        QTest::newRow("leading empty line") << QByteArray("\r\nHEAD / HTTP/1.1\r\n\r\n") << QByteArray("HEAD /? body= used=21");
        QTest::newRow("close") << QByteArray("GET / HTTP/1.1\r\nConnection: close\r\n\r\n")
                               << QByteArray("GET /? body= used=37 close");
        QTest::newRow("1.0 closes by default") << QByteArray("GET / HTTP/1.0\r\n\r\n") << QByteArray("GET /? body= used=18 close");
        QTest::newRow("1.0 keep-alive") << QByteArray("GET / HTTP/1.0\r\nConnection: Keep-Alive\r\n\r\n")
                                        << QByteArray("GET /? body= used=42");

        // None of these rows is an error yet; each waits for more bytes.
        QTest::newRow("head incomplete") << QByteArray("GET / HTTP/1.1\r\nHost: x\r\n") << QByteArray("more");
        QTest::newRow("body incomplete") << QByteArray("POST / HTTP/1.1\r\nContent-Length: 5\r\n\r\nab") << QByteArray("more");
        QTest::newRow("waits for 100 Continue")
            << QByteArray("POST / HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 5\r\n\r\n") << QByteArray("more+continue");
        // Once any body byte is buffered, the reader no longer asks for 100 Continue.
        QTest::newRow("continue not repeated once the body comes")
            << QByteArray("POST / HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 5\r\n\r\nab") << QByteArray("more");
        QTest::newRow("chunk incomplete") << QByteArray("POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nab")
                                          << QByteArray("more");

        // Every framing conflict is refused with 400 rather than resolved, even two identical
        // Content-Length values.
        QTest::newRow("smuggling: length and chunked")
            << QByteArray("POST / HTTP/1.1\r\nContent-Length: 4\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n") << QByteArray("400");
        QTest::newRow("smuggling: two lengths")
            << QByteArray("POST / HTTP/1.1\r\nContent-Length: 4\r\nContent-Length: 40\r\n\r\nabcd") << QByteArray("400");
        QTest::newRow("smuggling: two lengths in one")
            << QByteArray("POST / HTTP/1.1\r\nContent-Length: 4, 5\r\n\r\nabcd") << QByteArray("400");
        QTest::newRow("smuggling: space before colon")
            << QByteArray("POST / HTTP/1.1\r\nContent-Length : 4\r\n\r\nabcd") << QByteArray("400");
        QTest::newRow("smuggling: folded header")
            << QByteArray("GET / HTTP/1.1\r\nX: a\r\n b\r\n\r\n") << QByteArray("400");
        QTest::newRow("smuggling: bare LF") << QByteArray("GET / HTTP/1.1\nHost: x\r\n\r\n") << QByteArray("400");
        QTest::newRow("smuggling: same length twice")
            << QByteArray("POST /p HTTP/1.1\r\nContent-Length: 2\r\nContent-Length: 2\r\n\r\n{}") << QByteArray("400");
        // %00 decodes to U+0000 in the path, which is refused.
        QTest::newRow("U+0000 in the path") << QByteArray("GET /rest/v1/items%00x HTTP/1.1\r\n\r\n") << QByteArray("400");
        QTest::newRow("signed length") << QByteArray("POST / HTTP/1.1\r\nContent-Length: +4\r\n\r\nabcd") << QByteArray("400");
        // Any transfer coding other than plain chunked is answered 501.
        QTest::newRow("other coding") << QByteArray("POST / HTTP/1.1\r\nTransfer-Encoding: gzip, chunked\r\n\r\n")
                                      << QByteArray("501");
        QTest::newRow("chunk without CRLF") << QByteArray("POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nabc\r\n")
                                            << QByteArray("400");
        QTest::newRow("bad chunk size") << QByteArray("POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n")
                                        << QByteArray("400");
        // POST and PATCH need a length (411), unlike the DELETE row above. For the HTTP/1.0 PATCH,
        // the "{}" after the head does not count as a length.
        QTest::newRow("post without a length") << QByteArray("POST /p HTTP/1.1\r\nHost: x\r\n\r\n") << QByteArray("411");
        QTest::newRow("patch without a length, HTTP/1.0")
            << QByteArray("PATCH /p HTTP/1.0\r\n\r\n{}") << QByteArray("411");
        QTest::newRow("unknown expectation") << QByteArray("POST / HTTP/1.1\r\nExpect: tea\r\n\r\n") << QByteArray("417");
        // These rows cover a double space in the request line, a target not starting with '/', and
        // an unsupported version (505).
        QTest::newRow("request line") << QByteArray("GET  / HTTP/1.1\r\n\r\n") << QByteArray("400");
        QTest::newRow("not a path") << QByteArray("GET x HTTP/1.1\r\n\r\n") << QByteArray("400");
        QTest::newRow("version") << QByteArray("GET / HTTP/2.0\r\n\r\n") << QByteArray("505");
    }

    void reads()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, expected);
        QCOMPARE(outcome(readHttpRequest(bytes)), expected);
    }

    void limits_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("expected");
        const QByteArray big(200, 'a');
        // From these rows, the head and the body are each bounded at 100 bytes and the target at
        // 50. A head over its bound is refused with 431 as soon as the buffered bytes pass it,
        // without waiting for its end.
        QTest::newRow("head over the limit, complete") << "GET / HTTP/1.1\r\nX: " + big + "\r\n\r\n" << QByteArray("431");
        QTest::newRow("head over the limit, still coming") << "GET / HTTP/1.1\r\nX: " + big << QByteArray("431");
        // The announced length alone triggers the 413, so no 100 Continue is offered and no body
        // byte is read.
        QTest::newRow("length over the limit, before the body")
            << QByteArray("POST / HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 101\r\n\r\n") << QByteArray("413");
        // A body of exactly 100 bytes passes: 17 + 21 + 2 + 100 = 140 used.
        QTest::newRow("length at the limit") << "POST / HTTP/1.1\r\nContent-Length: 100\r\n\r\n" + QByteArray(100, 'b')
                                             << "POST /? body=" + QByteArray(100, 'b') + " used=140";
        QTest::newRow("target over the limit") << "GET /" + QByteArray(50, 't') + " HTTP/1.1\r\n\r\n" << QByteArray("414");
        QTest::newRow("target over the limit, still coming") << "GET /" + QByteArray(120, 't') << QByteArray("414");
        // A target of 50 characters ('/' plus 49) passes: 4 + 50 + 11 + 2 = 67 used.
        QTest::newRow("target at the limit") << "GET /" + QByteArray(49, 't') + " HTTP/1.1\r\n\r\n"
                                             << "GET /" + QByteArray(49, 't') + "? body= used=" + QByteArray::number(67);
        // The first chunk of 0x40 (64 bytes) fits under 100. The second announces another 64, and
        // the total of 128 is refused before its data arrives.
        QTest::newRow("chunks over the limit")
            << "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n40\r\n" + QByteArray(64, 'c') + "\r\n40\r\n"
            << QByteArray("413");
    }

    void limits()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, expected);
        QCOMPARE(outcome(readHttpRequest(bytes, HttpLimits{100, 100, 50})), expected);
    }

    // Every target reads as the URL it is, whichever way the reader takes: each printable
    // character in the path and in the query, escapes, and an authority-like start.
    void targetsReadAsUrls()
    {
        QList<QByteArray> targets{"/", "/a?", "/a?b?c", "//host/p?q", "/a/../b", "/a//b", "/%7e?x=%41", "/caf\xc3\xa9?n=\xc3\xa9"};
        // Every printable ASCII character from 0x21 to 0x7e is placed both inside the path and
        // inside the query name.
        for (char c = 0x21; c < 0x7f; ++c)
            targets << "/a" + QByteArray(1, c) + "b?x" + QByteArray(1, c) + "y=1";
        for (const QByteArray &target : std::as_const(targets)) {
            // QUrl in tolerant mode is the reference the reader's result is compared against.
            const QUrl url = QUrl::fromEncoded(target, QUrl::TolerantMode);
            const HttpReadResult r = readHttpRequest("GET " + target + " HTTP/1.1\r\n\r\n");
            const auto *p = std::get_if<HttpParsed>(&r);
            // Targets QUrl rejects, or whose decoded path holds U+0000, must not parse.
            if (!url.isValid() || url.path(QUrl::FullyDecoded).contains(QChar(0))) {
                QVERIFY2(!p, target.constData());
                continue;
            }
            QVERIFY2(p, target.constData());
            // The path is compared fully decoded and the query fully encoded, matching the outcome
            // format above.
            QCOMPARE(p->request.path, url.path(QUrl::FullyDecoded));
            QCOMPARE(p->request.rawQuery, url.query(QUrl::FullyEncoded).toUtf8());
        }
    }

    // Bytes arriving one at a time give the same request as arriving at once, and "more" before.
    void byteByByte()
    {
        const QByteArray wire = "POST /a?b=1 HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n";
        // Every strict prefix, starting with the empty one, must wait for more and never give an
        // error.
        for (qsizetype n = 0; n < wire.size(); ++n)
            QCOMPARE(outcome(readHttpRequest(wire.first(n))), QByteArray("more"));
        // Only the complete bytes give the request, and consumed equals the whole wire length.
        QCOMPARE(outcome(readHttpRequest(wire)), "POST /a?b=1 body={} used=" + QByteArray::number(wire.size()));
    }
};

QTEST_GUILESS_MAIN(ServerHttpReaderTest)
#include "server_http_reader.moc"
