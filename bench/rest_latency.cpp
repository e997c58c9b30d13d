// One-row REST read through lorenta-server, timed with a lean client (one raw keep-alive socket),
// against the same transaction through libpq (role, claims and query in one pipeline), with the
// plain query through libpq and a bare HTTP hop in front of the database beside it.
//   bench_rest_latency --url URL --anon KEY --token JWT --conninfo C --usaha ID [--requests N] [--runs R]

#include "bench_util.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <atomic>
#include <memory>
#include <thread>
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

// One read's transaction: begin read only, the request settings, the query, commit, all
// prepared and sent in one pipeline with one Sync. Answers the query's first value.
class PipelinedRead
{
public:
    struct Statement
    {
        QByteArray sql;
        std::vector<QByteArray> params;
    };

    PipelinedRead(PGconn *c, Statement settings, Statement read) : _c(c), _settings(std::move(settings)), _read(std::move(read))
    {
        prepare("settings", _settings);
        prepare("read", _read);
    }

    QByteArray once()
    {
        if (PQenterPipelineMode(_c) != 1)
            die("pipeline mode", PQerrorMessage(_c));
        const std::vector<const char *> settings = values(_settings), read = values(_read);
        bool ok = PQsendQueryParams(_c, "begin isolation level read committed read only", 0, nullptr, nullptr, nullptr,
                                    nullptr, 0)
                  && PQsendQueryPrepared(_c, "settings", int(settings.size()), settings.data(), nullptr, nullptr, 0)
                  && PQsendQueryPrepared(_c, "read", int(read.size()), read.data(), nullptr, nullptr, 0)
                  && PQsendQueryParams(_c, "commit", 0, nullptr, nullptr, nullptr, nullptr, 0) && PQpipelineSync(_c);
        if (!ok)
            die("pipeline send", PQerrorMessage(_c));
        QByteArray first;
        for (int command = 0; command < 4; ++command) {
            PGresult *r = PQgetResult(_c);
            const auto status = PQresultStatus(r);
            if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
                die("pipelined read failed:", PQresultErrorMessage(r));
            if (command == 2) {
                if (PQntuples(r) != 1)
                    die("pipelined read saw no row");
                first = QByteArray(PQgetvalue(r, 0, 0), PQgetlength(r, 0, 0));
            }
            PQclear(r);
            while ((r = PQgetResult(_c)))
                PQclear(r);
        }
        PGresult *sync = PQgetResult(_c);
        if (PQresultStatus(sync) != PGRES_PIPELINE_SYNC)
            die("pipeline sync missing");
        PQclear(sync);
        PQexitPipelineMode(_c);
        return first;
    }

private:
    static std::vector<const char *> values(const Statement &st)
    {
        std::vector<const char *> v;
        for (const QByteArray &p : st.params)
            v.push_back(p.constData());
        return v;
    }

    void prepare(const char *name, const Statement &st)
    {
        PGresult *r = PQprepare(_c, name, st.sql.constData(), int(st.params.size()), nullptr);
        if (PQresultStatus(r) != PGRES_COMMAND_OK)
            die("prepare failed:", PQresultErrorMessage(r));
        PQclear(r);
    }

    PGconn *_c;
    Statement _settings, _read;
};

QByteArray claimsWithRole(const QJsonObject &claims)
{
    QJsonObject withRole = claims;
    withRole.insert(u"role"_s, u"authenticated"_s);
    return QJsonDocument(withRole).toJson(QJsonDocument::Compact);
}

// The least any HTTP front of the database pays here: a thread that reads each request head,
// runs the server's own statements for the read (its settings and its JSON wrapper) in one
// pipeline and answers the body, with no parsing, routing or checks. Its latency against the
// libpq transaction shows how much of the goal the hop alone takes.
class BareHop
{
public:
    BareHop(const QByteArray &conninfo, const QJsonObject &claims, const QByteArray &usaha)
    {
        _conn = PQconnectdb(conninfo.constData());
        if (PQstatus(_conn) != CONNECTION_OK)
            die("libpq:", PQerrorMessage(_conn));
        _read = std::make_unique<PipelinedRead>(
            _conn,
            PipelinedRead::Statement{
                "select set_config('search_path', 'public, extensions', true), set_config('role', $1, true), "
                "set_config('request.jwt.claims', $2, true), set_config('request.jwt.claim.sub', $3, true), "
                "set_config('request.method', $4, true), set_config('request.path', $5, true), "
                "set_config('statement_timeout', $6, true)",
                {"authenticated", claimsWithRole(claims), claims.value(u"sub").toString().toUtf8(), "GET",
                 "/rest/v1/usaha", "8000"}},
            PipelinedRead::Statement{
                "select coalesce(json_agg(pgrst_t), '[]')::text, '', count(*), null, null from (select "
                "\"usaha\".\"id_usaha\" as \"id_usaha\", \"usaha\".\"nama_usaha\" as \"nama_usaha\", "
                "\"usaha\".\"lokasi\" as \"lokasi\" from \"public\".\"usaha\" where (\"usaha\".\"id_usaha\" = $1) "
                "limit $2::bigint offset $3::bigint) pgrst_t",
                {usaha, "1000", "0"}});
        _listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        ::inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
        socklen_t length = sizeof a;
        if (::bind(_listener, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(_listener, 1) != 0
            || ::getsockname(_listener, reinterpret_cast<sockaddr *>(&a), &length) != 0)
            die("bare hop cannot listen");
        _port = ntohs(a.sin_port);
        _thread = std::thread([this] { serve(); });
    }

    ~BareHop()
    {
        ::shutdown(_listener, SHUT_RDWR);
        if (const int c = _client.load(); c >= 0)
            ::shutdown(c, SHUT_RDWR);
        _thread.join();
        ::close(_listener);
        _read.reset();
        PQfinish(_conn);
    }

    quint16 port() const { return _port; }

private:
    void serve()
    {
        const int c = ::accept(_listener, nullptr, nullptr);
        if (c < 0)
            return;
        _client = c;
        const int one = 1;
        ::setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        QByteArray in;
        char buf[16384];
        for (;;) {
            const ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            in.append(buf, n);
            for (qsizetype end = in.indexOf("\r\n\r\n"); end >= 0; end = in.indexOf("\r\n\r\n")) {
                in.remove(0, end + 4);
                const QByteArray body = _read->once();
                const QByteArray answer = "HTTP/1.1 200 OK\r\nContent-Type: application/json; charset=utf-8\r\n"
                                          "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
                (void)::send(c, answer.constData(), size_t(answer.size()), MSG_NOSIGNAL);
            }
        }
        ::close(c);
    }

    PGconn *_conn = nullptr;
    std::unique_ptr<PipelinedRead> _read;
    int _listener = -1;
    std::atomic_int _client = -1;
    quint16 _port = 0;
    std::thread _thread;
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

    const QByteArray request = "GET /rest/v1/usaha?select=id_usaha,nama_usaha,lokasi&id_usaha=eq." + usaha
                               + " HTTP/1.1\r\nHost: " + url.host().toLatin1() + "\r\napikey: " + anon
                               + "\r\nAuthorization: Bearer " + token + "\r\nAccept-Profile: public\r\n\r\n";
    LeanClient http(url, request);
    auto restOnce = [&] {
        const QByteArray answer = http.once();
        if (!answer.startsWith("HTTP/1.1 200") || !answer.contains(usaha))
            die("REST read failed:", answer);
    };

    PGconn *conn = PQconnectdb(conninfo.constData());
    if (PQstatus(conn) != CONNECTION_OK)
        die("libpq:", PQerrorMessage(conn));
    const QJsonObject claims = tokenClaims(token);
    PipelinedRead transaction(
        conn,
        {"select set_config('role', $1, true), set_config('request.jwt.claims', $2, true), "
         "set_config('request.jwt.claim.sub', $3, true)",
         {"authenticated", claimsWithRole(claims), claims.value(u"sub").toString().toUtf8()}},
        {"select id_usaha, nama_usaha, lokasi from public.usaha where id_usaha = $1", {usaha}});
    BareHop hop(conninfo, claims, usaha);
    LeanClient bare(QUrl(u"http://127.0.0.1:"_s + QString::number(hop.port())), request);
    auto bareOnce = [&] {
        if (!bare.once().contains(usaha))
            die("bare hop read failed");
    };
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
    bareOnce();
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
    // The hop in a phase of its own, in the same rhythm, so it leaves the figures above alone.
    bench::Samples hopped, hopTx;
    for (int run = 0; run < runs; ++run) {
        bench::Samples perHop, perTransaction;
        for (int i = 0; i < requests; ++i) {
            perHop.add(bench::timeMs(bareOnce) * 1000);
            perTransaction.add(bench::timeMs([&] { transaction.once(); }) * 1000);
            plainOnce();
        }
        hopped.add(perHop.median());
        hopTx.add(perTransaction.median());
    }
    PQfinish(conn);
    bench::report(u"B1"_s, u"one-row REST read (lorenta-server, raw socket client), median latency"_s, u"µs"_s, rest,
                  u"same transaction through libpq, one pipeline"_s, tx,
                  QString::number(requests) + u" requests a run; the plain query through libpq: "_s
                      + bench::num(plain.median()) + u" µs; a bare HTTP hop running the server's statements: "_s
                      + bench::num(hopped.median()) + u" µs ("_s
                      + QString::number(hopTx.median() > 0 ? hopped.median() / hopTx.median() : 0, 'f', 2)
                      + u"x the transaction timed beside it)"_s);
    return 0;
}
