// The server as a process: start-up files, answers, shutdown.
#include "jwt.h"
#include "server_fixture.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QTest>

class ServerProcessTest final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!ServerProcess::environmentReady())
            QSKIP("needs LORENTA_SERVER_BIN and LORENTA_TEST_PG (scripts/test.sh)");
    }

    void writesAnonKeyAndAnswersUnknownPaths()
    {
        ServerProcess server;
        const QString error = server.start();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const auto v = lorenta::verifyJwt(server.anonKey, ServerProcess::kSecret);
        QVERIFY(v.ok());
        QCOMPARE(v.claims.value(u"role").toString(), u"anon"_qs);

        const auto reply = serverHttp("GET", server.url + u"/nowhere"_qs);
        QCOMPARE(reply.status, 404);
        QVERIFY(reply.json().isObject());
    }

    void generatesItsSecretWhenNoneGiven()
    {
        if (!ServerProcess::environmentReady())
            QSKIP("no server");
        QTemporaryDir dir;
        QProcess p;
        p.start(qEnvironmentVariable("LORENTA_SERVER_BIN"),
                {u"--db"_qs, QString::fromUtf8(ServerProcess::testConninfo()), u"--port"_qs,
                 QString::number(serverFreePort()), u"--data-dir"_qs, dir.path()});
        for (int i = 0; i < 300 && !QFile::exists(dir.filePath(u"ready"_qs)); ++i)
            QTest::qWait(20);
        QVERIFY(QFile::exists(dir.filePath(u"ready"_qs)));
        QFile secretFile(dir.filePath(u"jwt_secret"_qs));
        QVERIFY(secretFile.open(QIODevice::ReadOnly));
        const QByteArray secret = secretFile.readAll().trimmed();
        QFile keyFile(dir.filePath(u"anon_key"_qs));
        QVERIFY(keyFile.open(QIODevice::ReadOnly));
        QVERIFY(lorenta::verifyJwt(keyFile.readAll().trimmed(), secret).ok());

        // SIGTERM ends it cleanly.
        p.terminate();
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
    }

    void refusesBadSettings_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("unreachable database")
            << QStringList{u"--db"_qs, u"host=127.0.0.1 port=1 connect_timeout=2"_qs, u"--data-dir"_qs, u"/tmp"_qs};
        QTest::newRow("unknown option") << QStringList{u"--nope"_qs};
    }

    void refusesBadSettings()
    {
        QFETCH(QStringList, args);
        QProcess p;
        p.start(qEnvironmentVariable("LORENTA_SERVER_BIN"), args);
        QVERIFY(p.waitForFinished(15000));
        QVERIFY(p.exitCode() != 0);
        QVERIFY(!p.readAllStandardError().isEmpty());
    }
};

QTEST_GUILESS_MAIN(ServerProcessTest)
#include "server_process.moc"
