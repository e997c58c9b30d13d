/*
 * Runs the server binary as a child process for tests and talks to it over blocking HTTP.
 * serverPrivateDatabase builds a fresh database and loads the platform SQL files into it.
 * ServerProcess::start launches the binary with a temporary data directory, waits through
 * serverWaitReady for the ready file, then reads the anon key and the bound port from that
 * directory. serverHttp sends one request through a shared QNetworkAccessManager and spins a local
 * event loop until it finishes. token signs claims with the same secret that start passes to the
 * server.
 */
#include "server_fixture.h"

#include "jwt.h"
#include "pg.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTest>
#include <QThread>
#include <QTimer>

QJsonValue ServerHttpReply::json() const
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError) {
        // A bare scalar (an RPC result) is not a document to Qt: wrap it.
        const QJsonDocument wrapped = QJsonDocument::fromJson("[" + body + "]");
        // Example: a body of 42 is wrapped as [42] and gives 42. A blank body also parses once
        // wrapped, as an empty array, so the trimmed check turns it into a null value.
        return wrapped.isArray() && !body.trimmed().isEmpty() ? wrapped.array().at(0) : QJsonValue();
    }
    if (doc.isArray())
        return doc.array();
    return doc.object();
}

ServerHttpReply serverHttp(const QByteArray &method, const QString &url, const QByteArray &body,
                           const ServerHeaders &headers)
{
    // Created once and reused by every call, so requests share one manager and its connections.
    static QNetworkAccessManager *nam = new QNetworkAccessManager;
    // The URL is parsed strictly first; the tolerant parse is used only when the strict one is
    // invalid.
    QNetworkRequest request{QUrl(url, QUrl::StrictMode)};
    if (!request.url().isValid())
        request.setUrl(QUrl(url));
    bool hasType = false;
    for (const auto &[k, v] : headers) {
        request.setRawHeader(k, v);
        hasType = hasType || k.compare("content-type", Qt::CaseInsensitive) == 0;
    }
    // Defaults to JSON only when there is a body and the caller gave no Content-Type of any case.
    if (!hasType && !body.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    // A custom "HEAD" would wait for the body its Content-Length announces.
    QNetworkReply *reply = method == "HEAD" ? nam->head(request) : nam->sendCustomRequest(request, method, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // After 30 s the loop quits anyway. The reply is then aborted below, and status stays 0
    // because no status attribute was set.
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
    ServerHttpReply result;
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.body = reply->readAll();
    // Names are lower-cased so that header() finds them regardless of how the server wrote them.
    for (const auto &[k, v] : reply->rawHeaderPairs())
        result.headers.insert(k.toLower(), v);
    if (!reply->isFinished())
        reply->abort();
    // deleteLater defers freeing to the event loop rather than deleting the reply here.
    reply->deleteLater();
    return result;
}

ServerProcess::~ServerProcess()
{
    stop();
}

bool ServerProcess::environmentReady()
{
    return qEnvironmentVariableIsSet("LORENTA_SERVER_BIN") && qEnvironmentVariableIsSet("LORENTA_TEST_PG");
}

QByteArray ServerProcess::testConninfo()
{
    return qgetenv("LORENTA_TEST_PG");
}

quint16 serverFreePort()
{
    // The probe closes when it goes out of scope on return, so the port it got is free again but
    // not held.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

QByteArray serverPrivateDatabase(const QString &name)
{
    const QByteArray base = ServerProcess::testConninfo();
    {
        // Connects to the postgres database, because the database about to be dropped cannot be
        // the one in use.
        lorenta::PgConnection admin(base + " dbname=postgres");
        // The name goes into the SQL unquoted, so it must be a valid plain identifier.
        admin.exec("drop database if exists " + name.toUtf8() + " with (force)");
        admin.exec("create database " + name.toUtf8());
    }
    const QByteArray conninfo = base + " dbname=" + name.toUtf8();
    lorenta::PgConnection db(conninfo);
    const QDir sqlDir(QFINDTESTDATA("../../server/sql"));
    // Sorted by file name, so the scripts run in name order.
    const QStringList files = sqlDir.entryList({u"*.sql"_qs}, QDir::Files, QDir::Name);
    if (files.isEmpty())
        throw std::runtime_error("server/sql not found");
    // Keeps notices from the platform scripts out of the test output.
    db.execScript("set client_min_messages = warning");
    for (const QString &file : files) {
        QFile f(sqlDir.filePath(file));
        if (!f.open(QIODevice::ReadOnly))
            throw std::runtime_error("cannot read " + file.toStdString());
        db.execScript(f.readAll());
    }
    return conninfo;
}

QString serverWaitReady(QProcess &process, const QString &dataDir)
{
    // Generous: a loaded machine (the whole suite in parallel) can take seconds to start a process
    // and open its first connections; the bound only keeps a hung start from hanging the test.
    const QString ready = QDir(dataDir).filePath(u"ready"_qs);
    const QDeadlineTimer deadline(30000);
    while (!QFile::exists(ready)) {
        // A process that exited reports its output; channels are merged in start, so this holds
        // both its standard output and its errors.
        if (process.state() == QProcess::NotRunning)
            return u"server stopped: "_qs + QString::fromUtf8(process.readAll());
        if (deadline.hasExpired())
            return u"server did not become ready in 30 s; its output: "_qs + QString::fromUtf8(process.readAll());
        // Polls by sleeping, without running the event loop, until the file appears or the
        // deadline passes.
        QThread::msleep(20);
    }
    return {};
}

QString ServerProcess::start(const QStringList &extraArgs, const QByteArray &conninfo, quint16 port)
{
    if (!environmentReady())
        return QStringLiteral("LORENTA_SERVER_BIN / LORENTA_TEST_PG not set (run scripts/test.sh)");
    // Each start replaces the previous directory; destroying the old QTemporaryDir removes it.
    _dir = std::make_unique<QTemporaryDir>();
    dataDir = _dir->path();
    // Port 0: the server binds whatever port is free and names it in its ready file. A port
    // probed here and bound there could be taken in between by one of the suite's many sockets.
    QStringList args{u"--db"_qs, QString::fromUtf8(conninfo.isEmpty() ? testConninfo() : conninfo), u"--port"_qs, QString::number(port),
                     u"--data-dir"_qs, dataDir, u"--jwt-secret"_qs, QString::fromLatin1(kSecret),
                     // The cheapest hashes keep the many sign-ups quick; a later --bcrypt-cost wins.
                     u"--bcrypt-cost"_qs, u"4"_qs};
    // Appended after the defaults, so the server receives any repeated option in extraArgs after
    // the default one.
    args += extraArgs;
    // Merged so that a single readAll in serverWaitReady returns everything the server printed.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(qEnvironmentVariable("LORENTA_SERVER_BIN"), args);
    if (const QString e = serverWaitReady(process, dataDir); !e.isEmpty())
        return e;
    QFile key(QDir(dataDir).filePath(u"anon_key"_qs));
    key.open(QIODevice::ReadOnly);
    anonKey = key.readAll().trimmed();
    QFile ready(QDir(dataDir).filePath(u"ready"_qs));
    ready.open(QIODevice::ReadOnly);
    bool ok = false;
    port = ready.readAll().trimmed().toUShort(&ok);
    if (!ok || port == 0)
        return u"the ready file names no port"_qs;
    url = u"http://127.0.0.1:"_qs + QString::number(port);
    return {};
}

void ServerProcess::stop()
{
    // Asks the process to end, and kills it only if it is still running after 10 s.
    if (process.state() != QProcess::NotRunning) {
        process.terminate();
        if (!process.waitForFinished(10000)) {
            process.kill();
            process.waitForFinished();
        }
    }
}

QByteArray ServerProcess::token(QJsonObject claims)
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // Example: at time 1000 with neither claim given, iat becomes 1000 and exp becomes 4600.
    if (!claims.contains(u"iat"))
        claims.insert(u"iat"_qs, now);
    if (!claims.contains(u"exp"))
        claims.insert(u"exp"_qs, now + 3600);
    return lorenta::signJwt(claims, kSecret);
}
