// The server's HTTP/1.1 on a raw connection: pipelined requests answered in order, also when
// their answers are more than the socket takes at once, HEAD, 100 Continue, a request that two
// parsers could read differently refused, and the bounds on targets, bodies, idle connections and
// their number.
#include "pg.h"
#include "raw_http.h"
#include "server_fixture.h"

#include <QTcpSocket>
#include <QTest>
#include <QUrl>

class ServerHttpWireTest final : public QObject
{
    Q_OBJECT

    ServerProcess _server;
    QUrl _url;

    void connectTo(QTcpSocket &s)
    {
        s.connectToHost(_url.host(), quint16(_url.port()));
        QVERIFY(s.waitForConnected(5000));
    }

private slots:
    void initTestCase()
    {
        if (!ServerProcess::environmentReady())
            QSKIP("needs LORENTA_SERVER_BIN and LORENTA_TEST_PG (scripts/test.sh)");
        const QString e = _server.start();
        QVERIFY2(e.isEmpty(), qPrintable(e));
        _url = QUrl(_server.url);
    }

    void answersPipelinedRequestsInOrder()
    {
        QTcpSocket s;
        connectTo(s);
        const QByteArray key = "apikey: " + _server.anonKey + "\r\n";
        s.write("GET /nowhere HTTP/1.1\r\nHost: x\r\n\r\n"
                "GET /rest/v1/a/b HTTP/1.1\r\nHost: x\r\n" + key + "\r\n"
                "HEAD /nowhere HTTP/1.1\r\nHost: x\r\n\r\n"
                "GET /rest/v1/a/b HTTP/1.1\r\nHost: x\r\n" + key + "\r\n");
        QByteArray pending;
        const QByteArray first = readRawAnswer(s, pending);
        QVERIFY2(first.startsWith("HTTP/1.1 404") && first.contains("no route"), first.constData());
        QVERIFY(readRawAnswer(s, pending).contains("PGRST125"));
        const QByteArray head = readRawAnswer(s, pending, true);
        QVERIFY2(head.startsWith("HTTP/1.1 404") && head.endsWith("\r\n\r\n"), head.constData());
        QVERIFY(head.contains("Content-Length: "));
        const QByteArray last = readRawAnswer(s, pending);   // a HEAD's body would show up here
        QVERIFY2(last.startsWith("HTTP/1.1 404") && last.contains("PGRST125"), last.constData());
    }

    // Answers the client does not read for a while pile up past what the kernel buffers; each one
    // still arrives whole and in order once it reads.
    void answersMoreThanTheSocketTakes()
    {
        QTcpSocket s;
        connectTo(s);
        // Small buffers on this side, so the server's answers back up while it is not read.
        s.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 64 * 1024);
        s.setReadBufferSize(64 * 1024);
        const QByteArray name(12000, 'x');
        const int count = 600;   // about 7 MB of answers, more than the server's socket buffers
        QByteArray requests;
        for (int i = 0; i < count; ++i)
            requests += "GET /rest/v1/" + name + QByteArray::number(i) + " HTTP/1.1\r\nHost: x\r\napikey: "
                        + _server.anonKey + "\r\n\r\n";
        s.write(requests);
        // Only writes, until the server stops taking requests because its answers wait.
        while (s.bytesToWrite() > 0 && s.waitForBytesWritten(500)) {
        }
        QByteArray pending;
        for (int i = 0; i < count; ++i) {
            const QByteArray answer = readRawAnswer(s, pending);
            QVERIFY2(answer.startsWith("HTTP/1.1 404"), answer.left(200).constData());
            QVERIFY2(answer.contains(name + QByteArray::number(i) + "' in the schema cache"), qPrintable(QString::number(i)));
        }
        s.write("GET /nowhere HTTP/1.1\r\nHost: x\r\n\r\n");
        QVERIFY(readRawAnswer(s, pending).contains("no route"));
    }

    void sendsContinueBeforeTheBody()
    {
        QTcpSocket s;
        connectTo(s);
        s.write("POST /nowhere HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\nContent-Length: 2\r\n\r\n");
        QByteArray pending;
        QCOMPARE(readRawAnswer(s, pending), QByteArray("HTTP/1.1 100 Continue\r\n\r\n"));
        s.write("{}");
        QVERIFY(readRawAnswer(s, pending).startsWith("HTTP/1.1 404"));
    }

    void refusesAmbiguousFraming_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::newRow("length and chunked")
            << QByteArray("POST /nowhere HTTP/1.1\r\nContent-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n");
        QTest::newRow("two lengths") << QByteArray("POST /nowhere HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab");
        QTest::newRow("the same length twice")
            << QByteArray("POST /nowhere HTTP/1.1\r\nContent-Length: 2\r\nContent-Length: 2\r\n\r\nab");
    }

    // Answered 400, and nothing after it on the connection is read as a request.
    void refusesAmbiguousFraming()
    {
        QFETCH(QByteArray, request);
        QTcpSocket s;
        connectTo(s);
        s.write(request + "GET /nowhere HTTP/1.1\r\n\r\n");
        QByteArray pending;
        const QByteArray answer = readRawAnswer(s, pending);
        QVERIFY2(answer.startsWith("HTTP/1.1 400"), answer.constData());
        QVERIFY(s.state() == QAbstractSocket::UnconnectedState || s.waitForDisconnected(3000));
        pending += s.readAll();
        QVERIFY2(!pending.contains("HTTP/1.1"), pending.constData());
    }

    // Refusals the reader gives before any service sees the request name their status in words.
    void refusalsCarryTheirReasonPhrase_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("statusLine");
        QTest::newRow("411") << QByteArray("POST /nowhere HTTP/1.1\r\nHost: x\r\n\r\n")
                             << QByteArray("HTTP/1.1 411 Length Required");
        QTest::newRow("414") << "GET /" + QByteArray(17 * 1024, 'x') + " HTTP/1.1\r\nHost: x\r\n\r\n"
                             << QByteArray("HTTP/1.1 414 URI Too Long");
        QTest::newRow("417") << QByteArray("POST /nowhere HTTP/1.1\r\nExpect: later\r\nContent-Length: 0\r\n\r\n")
                             << QByteArray("HTTP/1.1 417 Expectation Failed");
        QTest::newRow("431") << "GET /nowhere HTTP/1.1\r\nX-Big: " + QByteArray(65 * 1024, 'a') + "\r\n\r\n"
                             << QByteArray("HTTP/1.1 431 Request Header Fields Too Large");
        QTest::newRow("501") << QByteArray("POST /nowhere HTTP/1.1\r\nTransfer-Encoding: gzip\r\n\r\n")
                             << QByteArray("HTTP/1.1 501 Not Implemented");
        QTest::newRow("505") << QByteArray("GET /nowhere HTTP/1.2\r\nHost: x\r\n\r\n")
                             << QByteArray("HTTP/1.1 505 HTTP Version Not Supported");
    }

    void refusalsCarryTheirReasonPhrase()
    {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, statusLine);
        QTcpSocket s;
        connectTo(s);
        s.write(request);
        QByteArray pending;
        const QByteArray answer = readRawAnswer(s, pending);
        QCOMPARE(answer.left(answer.indexOf("\r\n")), statusLine);
    }

    // A logic tree nested thousands deep overflowed the answering thread's stack and ended the
    // server; now a long target is 414, a deep one 400, and the server answers on.
    void boundsTargetsAndNesting_data()
    {
        QTest::addColumn<int>("depth");
        QTest::addColumn<QByteArray>("status");
        QTest::newRow("3000 deep, 12 KB") << 3000 << QByteArray("HTTP/1.1 400");
        QTest::newRow("6000 deep, 24 KB") << 6000 << QByteArray("HTTP/1.1 414");
    }

    void boundsTargetsAndNesting()
    {
        QFETCH(int, depth);
        QFETCH(QByteArray, status);
        QTcpSocket s;
        connectTo(s);
        s.write("GET /rest/v1/t?or=(" + QByteArray("or(").repeated(depth) + "a.eq.1" + QByteArray(")").repeated(depth + 1)
                + " HTTP/1.1\r\napikey: " + _server.anonKey + "\r\n\r\n");
        QByteArray pending;
        const QByteArray answer = readRawAnswer(s, pending);
        QVERIFY2(answer.startsWith(status), answer.left(300).constData());
        const auto after = serverHttp("GET", _server.url + u"/nowhere"_qs);
        QCOMPARE(after.status, 404);
    }

    // With small settings: a large body is refused before it is sent; at the cap the connection
    // idle longest makes room, else the one waiting longest for its body (answered 503); idle
    // connections close; and only when every connection is being answered is a new one answered
    // 503.
    void boundsBodiesAndConnections()
    {
        const QByteArray conninfo = serverPrivateDatabase(u"srvtest_wire_cap"_qs);
        {
            lorenta::PgConnection db(conninfo);
            // Slow for as long as the test holds the lock: however loaded the machine, the three
            // are still being answered when the fourth comes.
            db.execScript("create function srvcap_slow() returns int language sql as "
                          "$$ select 1 from pg_advisory_xact_lock_shared(4242) $$;"
                          "grant execute on function srvcap_slow() to anon;");
        }
        lorenta::PgConnection lock(conninfo);
        auto lockWaits = [&lock] {
            return lock.exec("select count(*) from pg_stat_activity where datname = current_database()"
                             " and wait_event = 'advisory'").value(0, 0);
        };
        ServerProcess small;
        const QString e = small.start({u"--max-body-bytes"_qs, u"1000"_qs, u"--max-connections"_qs, u"3"_qs,
                                       u"--idle-timeout"_qs, u"2"_qs,
                                       // the held writes wait on the lock, not on a statement time-out
                                       u"--anon-statement-timeout-ms"_qs, u"60000"_qs}, conninfo);
        QVERIFY2(e.isEmpty(), qPrintable(e));
        auto open = [&](QTcpSocket &s) { return rawConnect(s, small.url); };
        auto ask = [](QTcpSocket &s) {
            s.write("GET /nowhere HTTP/1.1\r\nHost: x\r\n\r\n");
            QByteArray pending;
            return readRawAnswer(s, pending);
        };
        auto startBody = [](QTcpSocket &s) {
            s.write("POST /nowhere HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\nContent-Length: 10\r\n\r\n");
            QByteArray pending;
            return readRawAnswer(s, pending) == "HTTP/1.1 100 Continue\r\n\r\n";
        };

        QTcpSocket big;
        QVERIFY(open(big));
        big.write("POST /rest/v1/t HTTP/1.1\r\nContent-Type: application/json\r\nContent-Length: 2000\r\n\r\n");
        QByteArray pending;
        const QByteArray refused = readRawAnswer(big, pending);
        QVERIFY2(refused.startsWith("HTTP/1.1 413"), refused.constData());
        QVERIFY(big.state() == QAbstractSocket::UnconnectedState || big.waitForDisconnected(3000));

        // Answered, so the server has taken all three; a fourth takes the place of the oldest.
        QTcpSocket held[3];
        for (QTcpSocket &s : held) {
            QVERIFY(open(s));
            QVERIFY(ask(s).startsWith("HTTP/1.1 404"));
            QTest::qWait(20);   // idle since distinct moments
        }
        QTcpSocket extra;
        QVERIFY(open(extra));
        const QByteArray served = ask(extra);
        QVERIFY2(served.startsWith("HTTP/1.1 404"), served.constData());
        QVERIFY(held[0].state() == QAbstractSocket::UnconnectedState || held[0].waitForDisconnected(3000));
        QCOMPARE(held[2].state(), QAbstractSocket::ConnectedState);

        // Nothing asked for: the idle connections are closed by the server.
        for (QTcpSocket *s : {&held[1], &held[2], &extra})
            QVERIFY(s->state() == QAbstractSocket::UnconnectedState || s->waitForDisconnected(6000));

        // Three waiting for their bodies: the one waiting longest is answered 503 and makes room.
        QTcpSocket waiting[3];
        for (QTcpSocket &s : waiting) {
            QVERIFY(open(s));
            QVERIFY(startBody(s));
            QTest::qWait(20);
        }
        QTcpSocket next;
        QVERIFY(open(next));
        QVERIFY(startBody(next));
        pending.clear();
        const QByteArray gaveWay = readRawAnswer(waiting[0], pending);
        QVERIFY2(gaveWay.startsWith("HTTP/1.1 503") && gaveWay.contains("Retry-After: 1"), gaveWay.constData());
        for (QTcpSocket *s : {&waiting[1], &waiting[2], &next})
            s->write("0123456789");
        for (QTcpSocket *s : {&waiting[1], &waiting[2], &next}) {
            pending.clear();
            QVERIFY(readRawAnswer(*s, pending).startsWith("HTTP/1.1 404"));
            s->disconnectFromHost();
        }
        waiting[0].disconnectFromHost();
        // Gone on the server's side too before the next three come, or one of them finds no place.
        for (QTcpSocket *s : {&waiting[0], &waiting[1], &waiting[2], &next})
            QVERIFY(s->state() == QAbstractSocket::UnconnectedState || s->waitForDisconnected(10000));

        // Three being answered hold every place: a fourth is refused.
        lock.exec("select pg_advisory_lock(4242)");
        QTcpSocket busy[3];
        for (QTcpSocket &s : busy) {
            QVERIFY(open(s));
            s.write("POST /rest/v1/rpc/srvcap_slow HTTP/1.1\r\nHost: x\r\napikey: " + small.anonKey
                    + "\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}");
            QVERIFY(s.waitForBytesWritten(1000));
        }
        QTRY_COMPARE_WITH_TIMEOUT(lockWaits(), QByteArray("3"), 15000);   // all three are being answered
        QTcpSocket another;
        QVERIFY(open(another));
        pending.clear();
        const QByteArray full = readRawAnswer(another, pending);
        QVERIFY2(full.startsWith("HTTP/1.1 503") && full.contains("too many connections"), full.constData());
        lock.exec("select pg_advisory_unlock(4242)");
        for (QTcpSocket &s : busy) {
            pending.clear();
            QVERIFY(readRawAnswer(s, pending).startsWith("HTTP/1.1 200"));
        }
    }
};

QTEST_GUILESS_MAIN(ServerHttpWireTest)
#include "server_http_wire.moc"
