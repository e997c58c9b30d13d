// One-row REST read through lorenta-server, timed with a lean client (one raw keep-alive socket),
// against the same transaction through libpq (role, claims and query in one pipeline), with the
// plain query through libpq beside it.
//   bench_rest_latency --url URL --anon KEY --token JWT --conninfo C --usaha ID [--requests N] [--runs R]

#include "bench_util.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <array>
#include <arpa/inet.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

[[noreturn]] void die(const char *what, const QByteArray &detail = {})
{
    std::fprintf(stderr, "%s %s\n", what, detail.constData());
    std::exit(1);
}

// A keep-alive HTTP/1.1 connection that sends one request and reads its whole answer.
class LeanClient
{
public:
    LeanClient(const QUrl &url, QByteArray request) : _request(std::move(request))
    {
        _fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(quint16(url.port(80)));
        ::inet_pton(AF_INET, url.host().toLatin1().constData(), &a.sin_addr);
        if (::connect(_fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0)
            die("cannot connect to", url.toString().toUtf8());
        const int one = 1;
        ::setsockopt(_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    ~LeanClient() { ::close(_fd); }

    // The status line and body of one answer.
    QByteArray once()
    {
        if (::send(_fd, _request.constData(), size_t(_request.size()), 0) != _request.size())
            die("send failed");
        for (;;) {
            const qsizetype head = _in.indexOf("\r\n\r\n");
            if (head >= 0) {
                const qsizetype cl = _in.toLower().indexOf("\r\ncontent-length:");
                const qsizetype eol = _in.indexOf("\r\n", cl + 2);
                const qsizetype length = cl < 0 ? 0 : _in.mid(cl + 17, eol - cl - 17).trimmed().toLongLong();
                if (_in.size() >= head + 4 + length) {
                    QByteArray answer = _in.first(head + 4 + length);
                    _in.remove(0, answer.size());
                    return answer;
                }
            }
            char buf[16384];
            const ssize_t n = ::recv(_fd, buf, sizeof buf, 0);
            if (n <= 0)
                die("connection closed");
            _in.append(buf, n);
        }
    }

private:
    int _fd = -1;
    QByteArray _request, _in;
};

QJsonObject tokenClaims(const QByteArray &token)
{
    const QList<QByteArray> parts = token.split('.');
    if (parts.size() != 3)
        die("not a JWT");
    return QJsonDocument::fromJson(QByteArray::fromBase64(parts[1], QByteArray::Base64UrlEncoding)).object();
}

// The server's transaction for the read: begin read only, the request settings, the query,
// commit, all prepared and sent in one pipeline with one Sync.
class PipelinedRead
{
public:
    PipelinedRead(PGconn *c, const QJsonObject &claims, const QByteArray &usaha) : _c(c)
    {
        QJsonObject withRole = claims;
        withRole.insert(u"role"_s, u"authenticated"_s);
        _settings = {"authenticated", QJsonDocument(withRole).toJson(QJsonDocument::Compact),
                     claims.value(u"sub").toString().toUtf8()};
        _usaha = usaha;
        prepare("settings", "select set_config('role', $1, true), set_config('request.jwt.claims', $2, true), "
                            "set_config('request.jwt.claim.sub', $3, true)", 3);
        prepare("read", "select id_usaha, nama_usaha, lokasi from public.usaha where id_usaha = $1", 1);
    }

    void once()
    {
        if (PQenterPipelineMode(_c) != 1)
            die("pipeline mode", PQerrorMessage(_c));
        const char *settings[] = {_settings[0].constData(), _settings[1].constData(), _settings[2].constData()};
        const char *read[] = {_usaha.constData()};
        bool ok = PQsendQueryParams(_c, "begin isolation level read committed read only", 0, nullptr, nullptr, nullptr,
                                    nullptr, 0)
                  && PQsendQueryPrepared(_c, "settings", 3, settings, nullptr, nullptr, 0)
                  && PQsendQueryPrepared(_c, "read", 1, read, nullptr, nullptr, 0)
                  && PQsendQueryParams(_c, "commit", 0, nullptr, nullptr, nullptr, nullptr, 0) && PQpipelineSync(_c);
        if (!ok)
            die("pipeline send", PQerrorMessage(_c));
        for (int command = 0; command < 4; ++command) {
            PGresult *r = PQgetResult(_c);
            const auto status = PQresultStatus(r);
            if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
                die("pipelined read failed:", PQresultErrorMessage(r));
            if (command == 2 && PQntuples(r) != 1)
                die("pipelined read saw no row");
            PQclear(r);
            while ((r = PQgetResult(_c)))
                PQclear(r);
        }
        PGresult *sync = PQgetResult(_c);
        if (PQresultStatus(sync) != PGRES_PIPELINE_SYNC)
            die("pipeline sync missing");
        PQclear(sync);
        PQexitPipelineMode(_c);
    }

private:
    void prepare(const char *name, const char *sql, int n)
    {
        PGresult *r = PQprepare(_c, name, sql, n, nullptr);
        if (PQresultStatus(r) != PGRES_COMMAND_OK)
            die("prepare failed:", PQresultErrorMessage(r));
        PQclear(r);
    }

    PGconn *_c;
    std::array<QByteArray, 3> _settings;
    QByteArray _usaha;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QUrl url(bench::strArg(args, u"--url"_s));
    const QByteArray anon = bench::strArg(args, u"--anon"_s).toUtf8();
    const QByteArray token = bench::strArg(args, u"--token"_s).toUtf8();
    const QByteArray conninfo = bench::strArg(args, u"--conninfo"_s).toUtf8();
    const QByteArray usaha = bench::strArg(args, u"--usaha"_s).toUtf8();
    const int requests = bench::intArg(args, u"--requests"_s, 200);
    const int runs = bench::intArg(args, u"--runs"_s, 5);

    LeanClient http(url, "GET /rest/v1/usaha?select=id_usaha,nama_usaha,lokasi&id_usaha=eq." + usaha
                             + " HTTP/1.1\r\nHost: " + url.host().toLatin1() + "\r\napikey: " + anon
                             + "\r\nAuthorization: Bearer " + token + "\r\nAccept-Profile: public\r\n\r\n");
    auto restOnce = [&] {
        const QByteArray answer = http.once();
        if (!answer.startsWith("HTTP/1.1 200") || !answer.contains(usaha))
            die("REST read failed:", answer);
    };

    PGconn *conn = PQconnectdb(conninfo.constData());
    if (PQstatus(conn) != CONNECTION_OK)
        die("libpq:", PQerrorMessage(conn));
    PipelinedRead transaction(conn, tokenClaims(token), usaha);
    const char *params[] = {usaha.constData()};
    auto plainOnce = [&] {
        PGresult *r = PQexecParams(conn, "select id_usaha, nama_usaha, lokasi from public.usaha where id_usaha = $1",
                                   1, nullptr, params, nullptr, nullptr, 0);
        if (PQresultStatus(r) != PGRES_TUPLES_OK || PQntuples(r) != 1)
            die("libpq read failed:", PQerrorMessage(conn));
        PQclear(r);
    };

    restOnce();   // warm the connection, the server's caches and its prepared statements
    transaction.once();
    plainOnce();
    bench::Samples rest, tx, plain;
    for (int run = 0; run < runs; ++run) {
        bench::Samples perRequest, perTransaction, perQuery;
        for (int i = 0; i < requests; ++i) {
            perRequest.add(bench::timeMs(restOnce) * 1000);
            perTransaction.add(bench::timeMs([&] { transaction.once(); }) * 1000);
            perQuery.add(bench::timeMs(plainOnce) * 1000);
        }
        rest.add(perRequest.median());
        tx.add(perTransaction.median());
        plain.add(perQuery.median());
    }
    PQfinish(conn);
    bench::report(u"B1"_s, u"one-row REST read (lorenta-server, raw socket client), median latency"_s, u"µs"_s, rest,
                  u"same transaction through libpq, one pipeline"_s, tx,
                  QString::number(requests) + u" requests a run; the plain query through libpq: "_s
                      + bench::num(plain.median()) + u" µs"_s);
    return 0;
}
