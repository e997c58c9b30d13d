// One-row REST read through lorenta-server, timed with a lean client (one raw keep-alive socket).
// Beside it, in the same loop and in turns so that the machine's noise falls on all alike: the
// same transaction through libpq (role, claims and query in one pipeline), the plain query, and a
// bare HTTP hop in front of the database, once running the server's own statements (built by the
// server's code) and once the transaction's.
//   bench_rest_latency --url URL --anon KEY --token JWT --conninfo C --usaha ID [--requests N] [--runs R]

#include "bench_util.h"
#include "pg.h"
#include "rest_catalog.h"
#include "rest_query.h"
#include "rest_rows.h"
#include "rest_sql.h"
#include "server_config.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <atomic>
#include <functional>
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
// prepared and sent in one pipeline with one Sync. Answers the query's result. Without
// `transactionBlock` it leaves out BEGIN and COMMIT, as the server does for a read: the pipeline
// up to its Sync is one transaction, and the server's settings make it read only.
class PipelinedRead
{
public:
    PipelinedRead(PGconn *c, lorenta::PgStatement settings, lorenta::PgStatement read, bool transactionBlock = true)
        : _c(c), _settings(std::move(settings)), _read(std::move(read)), _block(transactionBlock)
    {
        prepare("settings", _settings);
        prepare("read", _read);
    }

    lorenta::PgResult once()
    {
        if (PQenterPipelineMode(_c) != 1)
            die("pipeline mode", PQerrorMessage(_c));
        const std::vector<const char *> settings = values(_settings), read = values(_read);
        bool ok = (!_block || PQsendQueryParams(_c, "begin isolation level read committed read only", 0, nullptr,
                                                nullptr, nullptr, nullptr, 0))
                  && PQsendQueryPrepared(_c, "settings", int(settings.size()), settings.data(), nullptr, nullptr, 0)
                  && PQsendQueryPrepared(_c, "read", int(read.size()), read.data(), nullptr, nullptr, 0)
                  && (!_block || PQsendQueryParams(_c, "commit", 0, nullptr, nullptr, nullptr, nullptr, 0))
                  && PQpipelineSync(_c);
        if (!ok)
            die("pipeline send", PQerrorMessage(_c));
        lorenta::PgResult answer(nullptr);
        const int commands = _block ? 4 : 2, readAt = _block ? 2 : 1;
        for (int command = 0; command < commands; ++command) {
            PGresult *r = PQgetResult(_c);
            const auto status = PQresultStatus(r);
            if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
                die("pipelined read failed:", PQresultErrorMessage(r));
            if (command == readAt)
                answer = lorenta::PgResult(std::exchange(r, nullptr));
            PQclear(r);
            while ((r = PQgetResult(_c)))
                PQclear(r);
        }
        PGresult *sync = PQgetResult(_c);
        if (PQresultStatus(sync) != PGRES_PIPELINE_SYNC)
            die("pipeline sync missing");
        PQclear(sync);
        PQexitPipelineMode(_c);
        if (answer.rows() < 1)
            die("pipelined read saw no row");
        return answer;
    }

private:
    static std::vector<const char *> values(const lorenta::PgStatement &st)
    {
        std::vector<const char *> v;
        for (const std::optional<QByteArray> &p : st.params)
            v.push_back(p ? p->constData() : nullptr);
        return v;
    }

    void prepare(const char *name, const lorenta::PgStatement &st)
    {
        PGresult *r = PQprepare(_c, name, st.sql.constData(), int(st.params.size()), nullptr);
        if (PQresultStatus(r) != PGRES_COMMAND_OK)
            die("prepare failed:", PQresultErrorMessage(r));
        PQclear(r);
    }

    PGconn *_c;
    lorenta::PgStatement _settings, _read;
    bool _block;
};

QByteArray claimsWithRole(const QJsonObject &claims)
{
    QJsonObject withRole = claims;
    withRole.insert(u"role"_s, u"authenticated"_s);
    return QJsonDocument(withRole).toJson(QJsonDocument::Compact);
}

// The transaction the server runs for the request: its settings and its read statement, made by
// the server's own code from the request's query string and the table as the server sees it.
struct ServerStatements
{
    lorenta::PgStatement settings, read;
};

ServerStatements serverStatements(const QByteArray &conninfo, const QByteArray &query, const QJsonObject &claims)
{
    using namespace lorenta;
    using namespace lorenta::rest;
    const ServerConfig defaults;   // the server runs with its defaults here
    PgConnection c(conninfo);
    Catalog catalog;
    const auto table = catalog.table(c, u"usaha"_s);
    if (!table)
        die("no table usaha");
    auto parsed = parseQuery(decodeQueryString(query));
    if (std::holds_alternative<QueryError>(parsed))
        die("bad query", query);
    SqlParams params;
    auto sql = rowsSql(*table, qualifiedName(*table), std::get<ParsedQuery>(parsed), ReadPage{0, defaults.maxRows}, {},
                       params, JsonItems{c.isoDates()});
    if (std::holds_alternative<RestFailure>(sql))
        die("the server's read cannot be built");
    return {settingsStatement({"authenticated", claimsWithRole(claims), claims.value(u"sub").toString().toUtf8(),
                               "GET", "/rest/v1/usaha", defaults.authenticatedStatementTimeoutMs, true}),
            PgStatement{std::get<QString>(sql).toUtf8(), std::move(params.values)}};
}

// The least any HTTP front of the database pays here: a thread that reads each request head,
// runs one read's transaction in one pipeline and answers a body, with no parsing, routing or
// checks. With the server's statements its body is the server's, written by the server's code
// from the rows; with the reference's, the first value of the row.
class BareHop
{
public:
    BareHop(const QByteArray &conninfo, lorenta::PgStatement settings, lorenta::PgStatement read,
            bool serverShape)
        : _serverShape(serverShape)
    {
        _conn = PQconnectdb(conninfo.constData());
        if (PQstatus(_conn) != CONNECTION_OK)
            die("libpq:", PQerrorMessage(_conn));
        _read = std::make_unique<PipelinedRead>(_conn, std::move(settings), std::move(read), !serverShape);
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
                const lorenta::PgResult r = _read->once();
                const QByteArray body = _serverShape ? lorenta::rest::rowsAsJson(r, false, true).value_or("[]")
                                                     : r.value(0, 0);
                const QByteArray answer = "HTTP/1.1 200 OK\r\nContent-Type: application/json; charset=utf-8\r\n"
                                          "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
                (void)::send(c, answer.constData(), size_t(answer.size()), MSG_NOSIGNAL);
            }
        }
        ::close(c);
    }

    const bool _serverShape;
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

    const QByteArray query = "select=id_usaha,nama_usaha,lokasi&id_usaha=eq." + usaha;
    const QByteArray request = "GET /rest/v1/usaha?" + query + " HTTP/1.1\r\nHost: " + url.host().toLatin1()
                               + "\r\napikey: " + anon + "\r\nAuthorization: Bearer " + token
                               + "\r\nAccept-Profile: public\r\n\r\n";
    LeanClient http(url, request);
    auto restOnce = [&] {
        const QByteArray answer = http.once();
        if (!answer.startsWith("HTTP/1.1 200") || !answer.contains(usaha))
            die("REST read failed:", answer);
    };

    const QJsonObject claims = tokenClaims(token);
    const lorenta::PgStatement referenceSettings{
        "select set_config('role', $1, true), set_config('request.jwt.claims', $2, true), "
        "set_config('request.jwt.claim.sub', $3, true)",
        {"authenticated", claimsWithRole(claims), claims.value(u"sub").toString().toUtf8()}};
    const lorenta::PgStatement referenceRead{"select id_usaha, nama_usaha, lokasi from public.usaha where id_usaha = $1",
                                             {usaha}};
    PGconn *conn = PQconnectdb(conninfo.constData());
    if (PQstatus(conn) != CONNECTION_OK)
        die("libpq:", PQerrorMessage(conn));
    PipelinedRead transaction(conn, referenceSettings, referenceRead);
    auto transactionOnce = [&] {
        if (transaction.once().value(0, 0) != usaha)
            die("libpq transaction saw another row");
    };
    const char *params[] = {usaha.constData()};
    auto plainOnce = [&] {
        PGresult *r = PQexecParams(conn, referenceRead.sql.constData(), 1, nullptr, params, nullptr, nullptr, 0);
        if (PQresultStatus(r) != PGRES_TUPLES_OK || PQntuples(r) != 1)
            die("libpq read failed:", PQerrorMessage(conn));
        PQclear(r);
    };

    ServerStatements server = serverStatements(conninfo, query, claims);
    BareHop serverHop(conninfo, std::move(server.settings), std::move(server.read), true);
    BareHop referenceHop(conninfo, referenceSettings, referenceRead, false);
    LeanClient toServerHop(QUrl(u"http://127.0.0.1:"_s + QString::number(serverHop.port())), request);
    LeanClient toReferenceHop(QUrl(u"http://127.0.0.1:"_s + QString::number(referenceHop.port())), request);
    auto serverHopOnce = [&] {
        if (!toServerHop.once().contains(usaha))
            die("bare hop (server's statements) read failed");
    };
    auto referenceHopOnce = [&] {
        if (!toReferenceHop.once().contains(usaha))
            die("bare hop (reference statements) read failed");
    };

    // Each iteration times every kind once, starting with another kind each time, so neither
    // a noisy moment nor the order favours one of them.
    struct Kind
    {
        std::function<void()> once;
        bench::Samples runs, perRun;
    };
    std::vector<Kind> kinds{{restOnce, {}, {}}, {transactionOnce, {}, {}}, {plainOnce, {}, {}},
                            {serverHopOnce, {}, {}}, {referenceHopOnce, {}, {}}};
    for (Kind &k : kinds)
        k.once();   // warm the connections, the server's caches and prepared statements
    for (int run = 0; run < runs; ++run) {
        for (Kind &k : kinds)
            k.perRun = {};
        for (int i = 0; i < requests; ++i)
            for (size_t j = 0; j < kinds.size(); ++j) {
                Kind &k = kinds[(size_t(i) + j) % kinds.size()];
                k.perRun.add(bench::timeMs(k.once) * 1000);
            }
        for (Kind &k : kinds)
            k.runs.add(k.perRun.median());
    }
    PQfinish(conn);
    const bench::Samples &rest = kinds[0].runs, &tx = kinds[1].runs, &plain = kinds[2].runs,
                         &serverHopped = kinds[3].runs, &referenceHopped = kinds[4].runs;
    auto ratio = [](const bench::Samples &a, const bench::Samples &b) {
        return QString::number(b.median() > 0 ? a.median() / b.median() : 0, 'f', 2) + u'x';
    };
    bench::report(u"B1"_s, u"one-row REST read (lorenta-server, raw socket client), median latency"_s, u"µs"_s, rest,
                  u"a bare HTTP hop running the transaction through libpq, same loop"_s, referenceHopped,
                  QString::number(requests) + u" requests a run, all kinds in turns; the transaction through libpq "_s
                      + u"alone: "_s + bench::num(tx.median()) + u" µs (REST "_s + ratio(rest, tx)
                      + u"), the plain query: "_s + bench::num(plain.median())
                      + u" µs; the bare hop running the server's statements: "_s + bench::num(serverHopped.median())
                      + u" µs (REST "_s + ratio(rest, serverHopped) + u')');
    return 0;
}
