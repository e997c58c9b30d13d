// One-row REST read through lorenta-server against the same query through libpq directly.
//   bench_rest_latency --url URL --anon KEY --token JWT --conninfo C --usaha ID [--requests N] [--runs R]

#include "bench_util.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrlQuery>

#include <libpq-fe.h>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString url = bench::strArg(args, u"--url"_s);
    const QByteArray anon = bench::strArg(args, u"--anon"_s).toUtf8();
    const QByteArray token = bench::strArg(args, u"--token"_s).toUtf8();
    const QByteArray conninfo = bench::strArg(args, u"--conninfo"_s).toUtf8();
    const QString usaha = bench::strArg(args, u"--usaha"_s);
    const int requests = bench::intArg(args, u"--requests"_s, 200);
    const int runs = bench::intArg(args, u"--runs"_s, 5);

    QNetworkAccessManager nam;
    QUrl restUrl(url + u"/rest/v1/usaha"_s);
    QUrlQuery q;
    q.addQueryItem(u"select"_s, u"id_usaha,nama_usaha,lokasi"_s);
    q.addQueryItem(u"id_usaha"_s, u"eq."_s + usaha);
    restUrl.setQuery(q);
    QNetworkRequest request(restUrl);
    request.setRawHeader("apikey", anon);
    request.setRawHeader("Authorization", "Bearer " + token);
    request.setRawHeader("Accept-Profile", "public");

    auto restOnce = [&] {
        QNetworkReply *reply = nam.get(request);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        const QByteArray body = reply->readAll();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        reply->deleteLater();
        if (status != 200 || !body.contains(usaha.toUtf8())) {
            std::fprintf(stderr, "REST read failed: %d %s\n", status, body.constData());
            std::exit(1);
        }
    };

    PGconn *conn = PQconnectdb(conninfo.constData());
    if (PQstatus(conn) != CONNECTION_OK) {
        std::fprintf(stderr, "libpq: %s\n", PQerrorMessage(conn));
        return 1;
    }
    const QByteArray usahaUtf8 = usaha.toUtf8();
    const char *params[] = {usahaUtf8.constData()};
    auto pqOnce = [&] {
        PGresult *r = PQexecParams(conn, "select id_usaha, nama_usaha, lokasi from public.usaha where id_usaha = $1",
                                   1, nullptr, params, nullptr, nullptr, 0);
        if (PQresultStatus(r) != PGRES_TUPLES_OK || PQntuples(r) != 1) {
            std::fprintf(stderr, "libpq read failed: %s\n", PQerrorMessage(conn));
            std::exit(1);
        }
        PQclear(r);
    };

    restOnce();   // warm the connection and the server's catalogue cache
    pqOnce();
    bench::Samples rest, pq;
    for (int run = 0; run < runs; ++run) {
        bench::Samples perRequest, perQuery;
        for (int i = 0; i < requests; ++i) {
            perRequest.add(bench::timeMs(restOnce) * 1000);
            perQuery.add(bench::timeMs(pqOnce) * 1000);
        }
        rest.add(perRequest.median());
        pq.add(perQuery.median());
    }
    PQfinish(conn);
    bench::report(u"B1"_s, u"one-row REST read (lorenta-server), median latency"_s, u"µs"_s, rest,
                  u"same query through libpq"_s, pq,
                  QString::number(requests) + u" requests a run"_s);
    return 0;
}
