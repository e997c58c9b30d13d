// The backend client's REST side against lorenta-server, on a database of the test's own so
// that thousands of rows disturb nobody.
#include "await_task.h"
#include "backend/backend.h"
#include "fake_rest.h"
#include "pg.h"
#include "server_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QUrlQuery>

#include <functional>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

using Recipe = std::function<void(QueryBuilder &)>;
Q_DECLARE_METATYPE(Recipe)

namespace {

const char kSchema[] = R"sql(
create table public.items (id int primary key, grp text, nama text, harga numeric, tanggal date, catatan text);
grant select, insert, update, delete on public.items to anon, authenticated;
insert into public.items values
  (1, 'a', 'Gula', 12000, '2026-03-01', 'x'),
  (2, 'a', 'Garam, halus', 3000, '2026-03-02', null),
  (3, 'b', 'Kopi "Toraja"', 45000, '2026-03-03', 'y'),
  (4, 'b', 'Teh\hijau', 8000, '2026-03-04', null),
  (5, 'c', 'Susu + Madu', 15000, '2026-03-05', 'z'),
  (6, 'c', 'Soto & Sop', 20000, null, 'w');

create table public.bulk (id int primary key, grp int not null);
grant select on public.bulk to anon;
insert into public.bulk select g, g % 3 from generate_series(1, 2500) g;

-- Ties, nulls at both ends of each order and text with the characters a filter must quote, so that
-- every page boundary of a keyed read lands inside a run of equal or missing values.
-- The dates leave a gap of years in the middle, so a read cut into ranges of dates has empty ones.
create table public.keyed (id int primary key, a int, t text, w timestamp, n numeric, d date);
grant select on public.keyed to anon;
insert into public.keyed
  select g, case when g % 11 = 0 then null else g % 7 end,
         case when g % 13 = 0 then null else 'v,(' || (g % 5) || ').x' || chr(34) || chr(92) end,
         case when g % 17 = 0 then null else timestamp '2026-03-01 08:00:00.125' + (g % 9) * interval '1 hour' end,
         case when g % 19 = 0 then null else (g % 4) + 0.25 end,
         case when g % 23 = 0 then null
              else date '2020-01-01' + (g % 400) * 3 + case when g % 400 > 200 then 2000 else 0 end end
  from generate_series(1, 2600) g;

create table public.nokey (v int not null);
grant select on public.nokey to anon;
insert into public.nokey select g from generate_series(1, 1500) g;

create table public.pairs (a int, b int, v text, primary key (a, b));
grant select, insert, update, delete on public.pairs to anon;

create table public.scratch (id int primary key, nama text, jumlah int);
grant select, insert, update, delete on public.scratch to anon, authenticated;

create table public.secret (id int primary key);
revoke all on public.secret from anon, authenticated;
grant select on public.secret to authenticated;
alter table public.secret enable row level security;   -- no policy: inserts are refused

create function public.tambah(a int, b int) returns int language sql as 'select a + b';
create function public.kosong() returns void language sql as 'select';
create function public.gagal() returns void language plpgsql as
  $$ begin raise exception 'Gagal di fungsi' using errcode = 'P0001', hint = 'coba lagi'; end $$;
grant execute on function public.tambah(int, int), public.kosong(), public.gagal() to anon, authenticated;
)sql";

// A peer that answers the n-th request it reads with the n-th of its answers (raw HTTP), and
// closes the connection after an answer that says so.
class ScriptedPeer final : public QObject
{
public:
    explicit ScriptedPeer(QList<QByteArray> answers) : _answers(std::move(answers))
    {
        _server.listen(QHostAddress::LocalHost);
        connect(&_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = _server.nextPendingConnection()) {
                s->setParent(this);
                connect(s, &QTcpSocket::readyRead, this, [this, s] { serve(s); });
            }
        });
    }
    QString url() const { return u"http://127.0.0.1:"_s + QString::number(_server.serverPort()); }
    int served() const { return _served; }

private:
    void serve(QTcpSocket *s)
    {
        QByteArray &buf = _pending[s];
        buf += s->readAll();
        for (qsizetype end; (end = buf.indexOf("\r\n\r\n")) >= 0;) {
            buf.remove(0, end + 4);
            const QByteArray answer = _answers.value(_served++, "HTTP/1.1 500 x\r\nContent-Length: 0\r\n\r\n"_ba);
            s->write(answer);
            if (answer.contains("Connection: close")) {
                s->disconnectFromHost();
                return;
            }
        }
    }
    QTcpServer _server;
    QList<QByteArray> _answers;
    QHash<QTcpSocket *, QByteArray> _pending;
    int _served = 0;
};

// An HTTP answer whose header may promise more body than it carries.
QByteArray httpAnswer(int status, const QByteArray &body, qsizetype promised = -1)
{
    const bool cut = promised > body.size();
    return "HTTP/1.1 "_ba + QByteArray::number(status) + " X\r\nContent-Type: application/json\r\nContent-Length: "
           + QByteArray::number(cut ? promised : body.size()) + (cut ? "\r\nConnection: close" : "") + "\r\n\r\n"
           + body;
}

QList<int> idsOf(const QJsonArray &rows)
{
    QList<int> ids;
    for (const QJsonValue &r : rows)
        ids << r.toObject().value(u"id").toInt();
    return ids;
}

// The same for rows as the server wrote them; each must be one whole object.
QList<int> idsOf(const QList<QByteArray> &texts)
{
    QJsonArray rows;
    for (const QByteArray &text : texts) {
        const QJsonDocument doc = QJsonDocument::fromJson(text);
        rows.append(doc.isObject() ? doc.object() : QJsonObject{{u"id"_s, -1}});
    }
    return idsOf(rows);
}

// The requests in flight that read a range of `column` (a bound on it, not a test for null).
qsizetype rangeRequests(Backend &db, const QString &column)
{
    qsizetype n = 0;
    for (const QNetworkReply *reply : db.network().findChildren<QNetworkReply *>()) {
        const QList<std::pair<QString, QString>> items = QUrlQuery(reply->url()).queryItems();
        n += reply->isRunning() && std::any_of(items.cbegin(), items.cend(), [&](const auto &item) {
            return item.first == column
                   && (item.second.startsWith(u"gt"_s) || item.second.startsWith(u"lt"_s));   // gt. gte. lt. lte.
        });
    }
    return n;
}

} // namespace

class ClientRest final : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void callShapes_data();
    void callShapes();
    void selectAliases();
    void everyRowPastTheCap();
    void keyedPagesFollowTheOrder_data();
    void keyedPagesFollowTheOrder();
    void pagesHandedOverInOrder_data();
    void pagesHandedOverInOrder();
    void laterPageThatFails_data();
    void laterPageThatFails();
    void rowsPastAStaleFarEnd();
    void brokenFirstPageFailsTheRead();
    void singleAndMaybeSingle();
    void writes();
    void upserts();
    void rpc();
    void errorsFromTheServer_data();
    void errorsFromTheServer();
    void timeOutAndServerDown();
    void builderOutlivesItsExpression();

private:
    Backend &db() { return *_db; }
    ServerProcess _server;
    std::unique_ptr<lorenta::PgConnection> _pg;
    std::unique_ptr<Backend> _db;
    std::unique_ptr<Backend> _smallPages;   // pages of 60 rows: a read of more ranges than are asked at once
};

void ClientRest::initTestCase()
{
    if (!ServerProcess::environmentReady())
        QSKIP("LORENTA_SERVER_BIN / LORENTA_TEST_PG not set (run scripts/test.sh)");
    const QByteArray conninfo = serverPrivateDatabase(u"client_rest"_s);
    _pg = std::make_unique<lorenta::PgConnection>(conninfo);
    _pg->execScript(kSchema);
    const QString why = _server.start({u"--max-rows"_s, u"1000"_s}, conninfo);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    BackendOptions o;
    o.url = _server.url;
    o.anonKey = QString::fromLatin1(_server.anonKey);
    o.secretStore = std::make_shared<MemoryStore>();
    o.restoreSession = false;
    _db = std::make_unique<Backend>(o);
    o.maxRows = 60;
    _smallPages = std::make_unique<Backend>(o);
}

void ClientRest::cleanupTestCase()
{
    _smallPages.reset();
    _db.reset();
    _server.stop();
}

void ClientRest::callShapes_data()
{
    QTest::addColumn<Recipe>("recipe");
    QTest::addColumn<QList<int>>("ids");

    QTest::newRow("eq text") << Recipe([](QueryBuilder &q) { q.eq(u"grp"_s, u"b"_s).order(u"id"_s, true); })
                             << QList<int>{3, 4};
    QTest::newRow("neq") << Recipe([](QueryBuilder &q) { q.neq(u"grp"_s, u"a"_s).order(u"id"_s, true); })
                         << QList<int>{3, 4, 5, 6};
    QTest::newRow("gt gte lt lte on numbers")
        << Recipe([](QueryBuilder &q) { q.gt(u"harga"_s, 3000).lte(u"harga"_s, 20000).order(u"id"_s, true); })
        << QList<int>{1, 4, 5, 6};
    QTest::newRow("gte lt on dates")
        << Recipe([](QueryBuilder &q) {
               q.gte(u"tanggal"_s, QDate(2026, 3, 2)).lt(u"tanggal"_s, QDate(2026, 3, 4)).order(u"id"_s, true);
           })
        << QList<int>{2, 3};
    QTest::newRow("values with , \" \\ + & reach the server unchanged")
        << Recipe([](QueryBuilder &q) {
               q.in(u"nama"_s, {u"Garam, halus"_s, u"Kopi \"Toraja\""_s, u"Teh\\hijau"_s, u"Susu + Madu"_s})
                   .order(u"id"_s, true);
           })
        << QList<int>{2, 3, 4, 5};
    QTest::newRow("eq with & and blanks") << Recipe([](QueryBuilder &q) { q.eq(u"nama"_s, u"Soto & Sop"_s); })
                                          << QList<int>{6};
    QTest::newRow("eq with a quote") << Recipe([](QueryBuilder &q) { q.eq(u"nama"_s, u"Kopi \"Toraja\""_s); })
                                     << QList<int>{3};
    QTest::newRow("in on numbers") << Recipe([](QueryBuilder &q) { q.in(u"id"_s, {6, 1, 99}).order(u"id"_s, true); })
                                   << QList<int>{1, 6};
    QTest::newRow("is null") << Recipe([](QueryBuilder &q) { q.isNull(u"catatan"_s).order(u"id"_s, true); })
                             << QList<int>{2, 4};
    QTest::newRow("not null") << Recipe([](QueryBuilder &q) { q.notNull(u"tanggal"_s).gte(u"id"_s, 4).order(u"id"_s, true); })
                              << QList<int>{4, 5};
    QTest::newRow("match") << Recipe([](QueryBuilder &q) { q.match({{u"grp"_s, u"c"_s}, {u"harga"_s, 15000}}); })
                           << QList<int>{5};
    QTest::newRow("order without direction: descending, nulls last")
        << Recipe([](QueryBuilder &q) { q.order(u"tanggal"_s); }) << QList<int>{5, 4, 3, 2, 1, 6};
    QTest::newRow("order ascending, nulls first")
        << Recipe([](QueryBuilder &q) { q.order(u"catatan"_s, true, true).order(u"id"_s, true); })
        << QList<int>{2, 4, 6, 1, 3, 5};
    QTest::newRow("two orders") << Recipe([](QueryBuilder &q) { q.order(u"grp"_s, false).order(u"id"_s, true); })
                                << QList<int>{5, 6, 3, 4, 1, 2};
    QTest::newRow("limit") << Recipe([](QueryBuilder &q) { q.order(u"id"_s, true).limit(2); }) << QList<int>{1, 2};
}

void ClientRest::callShapes()
{
    QFETCH(Recipe, recipe);
    QueryBuilder q = db().from(u"items"_s).select(u"id"_s);
    recipe(q);
    QTEST(idsOf(awaitTask(q.execute())), "ids");
}

void ClientRest::selectAliases()
{
    const QJsonObject row =
        awaitTask(db().from(u"items"_s).select(u"id, barang:nama, harga"_s).eq(u"id"_s, 1).single());
    QCOMPARE(row.value(u"barang").toString(), u"Gula"_s);
    QVERIFY(!row.contains(u"nama"));
    QCOMPARE(row.value(u"harga").toDouble(), 12000.0);
}

void ClientRest::everyRowPastTheCap()
{
    // The server answers at most 1,000 rows; order by a column with ties so that paging without
    // a tie-breaker would repeat and skip rows.
    const QJsonArray all = awaitTask(db().from(u"bulk"_s).select(u"id,grp"_s).order(u"grp"_s, true).execute());
    QCOMPARE(all.size(), 2500);
    QSet<int> ids;
    int lastGrp = -1;
    for (const QJsonValue &v : all) {
        ids.insert(v[u"id"].toInt());
        QVERIFY(v[u"grp"].toInt() >= lastGrp);   // the caller's order holds across pages
        lastGrp = v[u"grp"].toInt();
    }
    QCOMPARE(ids.size(), 2500);

    // A limit above the cap is honoured exactly; filters apply on every page.
    QCOMPARE(awaitTask(db().from(u"bulk"_s).select(u"id"_s).order(u"id"_s, true).limit(1200).execute()).size(), 1200);
    QCOMPARE(awaitTask(db().from(u"bulk"_s).select(u"id"_s).eq(u"grp"_s, 0).execute()).size(), 833);

    // No "id" column: paging falls back to the caller's order alone.
    const QJsonArray nokey = awaitTask(db().from(u"nokey"_s).select(u"v"_s).order(u"v"_s, true).execute());
    QCOMPARE(nokey.size(), 1500);
    QCOMPARE(nokey.last()[u"v"].toInt(), 1500);
}

void ClientRest::keyedPagesFollowTheOrder_data()
{
    QTest::addColumn<Recipe>("recipe");
    QTest::addColumn<QByteArray>("orderBy");   // the same order in SQL, ties broken by id as the client does
    QTest::addColumn<QByteArray>("where");

    QTest::newRow("no order: the key alone") << Recipe([](QueryBuilder &) {}) << "id"_ba << "true"_ba;
    QTest::newRow("default: descending, nulls last")
        << Recipe([](QueryBuilder &q) { q.order(u"a"_s); }) << "a desc nulls last, id"_ba << "true"_ba;
    QTest::newRow("ascending, nulls first")
        << Recipe([](QueryBuilder &q) { q.order(u"a"_s, true, true); }) << "a asc nulls first, id"_ba << "true"_ba;
    QTest::newRow("ascending, nulls last")
        << Recipe([](QueryBuilder &q) { q.order(u"a"_s, true, false); }) << "a asc nulls last, id"_ba << "true"_ba;
    QTest::newRow("dates with a gap, descending")
        << Recipe([](QueryBuilder &q) { q.order(u"d"_s); }) << "d desc nulls last, id"_ba << "true"_ba;
    QTest::newRow("dates, ascending, nulls first")
        << Recipe([](QueryBuilder &q) { q.order(u"d"_s, true, true); }) << "d asc nulls first, id"_ba << "true"_ba;
    QTest::newRow("descending, nulls first")
        << Recipe([](QueryBuilder &q) { q.order(u"a"_s, false, true); }) << "a desc nulls first, id"_ba << "true"_ba;
    QTest::newRow("timestamps with a fraction, descending")
        << Recipe([](QueryBuilder &q) { q.order(u"w"_s); }) << "w desc nulls last, id"_ba << "true"_ba;
    QTest::newRow("timestamps, ascending, nulls first")
        << Recipe([](QueryBuilder &q) { q.order(u"w"_s, true, true); }) << "w asc nulls first, id"_ba << "true"_ba;
    QTest::newRow("text with , ( ) \" \\ then a timestamp")
        << Recipe([](QueryBuilder &q) { q.order(u"t"_s, true).order(u"w"_s); })
        << "t asc nulls last, w desc nulls last, id"_ba << "true"_ba;
    QTest::newRow("fractions, then nulls first inside")
        << Recipe([](QueryBuilder &q) { q.order(u"n"_s, false, false).order(u"a"_s, true, true); })
        << "n desc nulls last, a asc nulls first, id"_ba << "true"_ba;
    QTest::newRow("key descending, a filter and a limit past a page")
        << Recipe([](QueryBuilder &q) { q.gte(u"id"_s, 300).order(u"id"_s, false).limit(1700); })
        << "id desc"_ba << "id >= 300 limit 1700"_ba;
}

void ClientRest::keyedPagesFollowTheOrder()
{
    QFETCH(Recipe, recipe);
    QFETCH(QByteArray, orderBy);
    QFETCH(QByteArray, where);
    QueryBuilder q = db().from(u"keyed"_s).select(u"t"_s);   // the key columns are not selected
    recipe(q);
    const QJsonArray rows = awaitTask(q.execute());

    const QByteArray cond = where.contains("limit") ? where.left(where.indexOf(" limit")) : where;
    const QByteArray tail = where.contains("limit") ? where.mid(where.indexOf(" limit")) : QByteArray();
    const lorenta::PgResult want =
        _pg->exec("select id, t from public.keyed where " + cond + " order by " + orderBy + tail);
    QCOMPARE(rows.size(), want.rows());
    for (int i = 0; i < want.rows(); ++i) {
        const QJsonObject row = rows[i].toObject();
        QCOMPARE(row.keys(), QStringList{u"t"_s});   // the columns added for paging are gone again
        QCOMPARE(row.value(u"t"_s).toString(), want.isNull(i, 1) ? QString() : want.text(i, 1));
    }
    // The ids themselves, read with the key selected: each row once, in the database's order.
    QueryBuilder withId = db().from(u"keyed"_s).select(u"id"_s);
    recipe(withId);
    const QList<int> ids = idsOf(awaitTask(withId.execute()));
    QList<int> wantIds;
    for (int i = 0; i < want.rows(); ++i)
        wantIds << want.text(i, 0).toInt();
    QCOMPARE(ids, wantIds);
    // With small pages the read is cut into more ranges than it asks for at once, each wider than
    // the first, and a range may read several pages: still each row once, in order.
    QueryBuilder small = _smallPages->from(u"keyed"_s).select(u"id"_s);
    recipe(small);
    QCOMPARE(idsOf(awaitTask(small.execute())), wantIds);
}

void ClientRest::pagesHandedOverInOrder_data()
{
    QTest::addColumn<QString>("column");
    QTest::newRow("integers") << u"a"_s;
    QTest::newRow("dates with a gap: empty ranges") << u"d"_s;
    QTest::newRow("timestamps") << u"w"_s;
}

void ClientRest::pagesHandedOverInOrder()
{
    // Pages of at most the cap, in the database's order, none held back until the end and none
    // empty (the rows whose first column is null come as a segment of their own).
    QFETCH(QString, column);
    QList<qsizetype> sizes;
    QList<int> ids;
    awaitTask(db().from(u"keyed"_s).select(u"id"_s).order(column).forEachPage([&](const QJsonArray &page) {
        sizes << page.size();
        ids << idsOf(page);
    }));
    QVERIFY2(sizes.size() >= 3, qPrintable(QString::number(sizes.size())));
    QCOMPARE(sizes.first(), 1000);
    for (const qsizetype n : sizes)
        QVERIFY(n > 0 && n <= 1000);
    const lorenta::PgResult want =
        _pg->exec("select id from public.keyed order by " + column.toUtf8() + " desc nulls last, id");
    QList<int> wantIds;
    for (int i = 0; i < want.rows(); ++i)
        wantIds << want.text(i, 0).toInt();
    QCOMPARE(ids, wantIds);
    // Every column (so no key column added): the rows as the server wrote them, the same pages.
    // The ranges after the first page are asked for before that page is handed over, so the server
    // works on them while the caller takes it.
    QList<qsizetype> textSizes;
    QList<int> textIds;
    qsizetype rangesAsked = -1;
    awaitTask(db().from(u"keyed"_s).select().order(column).forEachPageText([&](QList<QByteArray> page) {
        if (textSizes.isEmpty())
            rangesAsked = rangeRequests(db(), column);
        textSizes << page.size();
        textIds << idsOf(page);
    }));
    QCOMPARE(textSizes, sizes);
    QCOMPARE(textIds, wantIds);
    QVERIFY2(rangesAsked > 0, qPrintable(QString::number(rangesAsked)));
}

void ClientRest::laterPageThatFails_data()
{
    QTest::addColumn<QByteArray>("second");
    QTest::addColumn<QString>("error");   // the exception's type

    QTest::newRow("connection dropped mid-row")
        << httpAnswer(200, R"([{"id":3},{"id")"_ba, 40) << u"network"_s;
    QTest::newRow("whole answer, broken text") << httpAnswer(200, R"([{"id":3},{"id")"_ba) << u"backend"_s;
    QTest::newRow("an error answer")
        << httpAnswer(500, R"({"code":"57014","message":"canceling statement due to statement timeout"})"_ba)
        << u"postgrest"_s;
}

void ClientRest::laterPageThatFails()
{
    QFETCH(QByteArray, second);
    QFETCH(QString, error);
    BackendOptions o = db().options();
    o.maxRows = 2;
    // The peer answers `answers` in the order it is asked, `asked` requests in all.
    const auto check = [&](const QList<QByteArray> &answers, int asked, const std::function<void(Backend &)> &read) {
        ScriptedPeer peer(answers);
        o.url = peer.url();
        Backend b(o);
        try {
            read(b);
            QFAIL("a read with a failed page came back as complete");
        } catch (const PostgrestException &e) {
            QCOMPARE(u"postgrest"_s, error);
            QCOMPARE(e.code, u"57014"_s);
        } catch (const NetworkError &) {
            QCOMPARE(u"network"_s, error);
        } catch (const BackendError &) {
            QCOMPARE(u"backend"_s, error);
        }
        QTRY_COMPARE(peer.served(), asked);
    };
    // A first page of one value is followed by the next page by key, which fails. The pages before
    // the failed one reach the caller, then the error does.
    const QByteArray oneValue = httpAnswer(200, R"([{"id":1,"a":5},{"id":2,"a":5}])"_ba);
    const auto byKey = [](Backend &b) { return b.from(u"items"_s).select(u"id,a"_s).order(u"a"_s); };
    QList<int> handed;
    check({oneValue, second}, 2, [&](Backend &b) {
        awaitTask(byKey(b).forEachPage([&](const QJsonArray &p) { handed << idsOf(p); }));
    });
    QCOMPARE(handed, (QList<int>{1, 2}));
    QList<int> handedTexts;
    check({oneValue, second}, 2, [&](Backend &b) {
        awaitTask(byKey(b).forEachPageText([&](QList<QByteArray> p) { handedTexts << idsOf(p); }));
    });
    QCOMPARE(handedTexts, (QList<int>{1, 2}));
    check({oneValue, second}, 2, [&](Backend &b) { awaitTask(byKey(b).execute()); });
    // A first page of a spread: the far end and the first range are asked together, and the first
    // of them to fail fails the read.
    const QByteArray spread = httpAnswer(200, R"([{"id":1},{"id":2}])"_ba);
    check({spread, second, second}, 3, [](Backend &b) { awaitTask(b.from(u"items"_s).select(u"id"_s).execute()); });
}

// The ranges after the first end in an open one, whatever the far end said: rows written past it
// after it was read (here it still says the first page's last row) come too.
void ClientRest::rowsPastAStaleFarEnd()
{
    FakeRest rest;
    rest.setHandler([](const FakeRestRequest &r) {
        QJsonArray rows;
        if (r.values(u"order"_s) == QStringList{u"id.desc.nullsfirst"_s}) {
            rows.append(QJsonObject{{u"id"_s, 2}});   // the far end, read before 3 and 4 were written
            return FakeRestReply::rows(rows);
        }
        // Ids 1 to 4 under the request's bounds, two at a time.
        for (int id = 1; id <= 4 && rows.size() < 2; ++id) {
            bool in = true;
            for (const QString &bound : r.values(u"id"_s)) {
                const int v = bound.section(u'.', 1).toInt();
                const QString op = bound.section(u'.', 0, 0);
                in = in && (op == u"gt" ? id > v : op == u"gte" ? id >= v : op == u"lt" ? id < v : id <= v);
            }
            if (in)
                rows.append(QJsonObject{{u"id"_s, id}});
        }
        return FakeRestReply::rows(rows);
    });
    BackendOptions o = fakeRestOptions(rest);
    o.maxRows = 2;
    Backend b(o);
    QCOMPARE(idsOf(awaitTask(b.from(u"items"_s).select(u"id"_s).execute())), (QList<int>{1, 2, 3, 4}));
}

// A first page whole as an array but broken inside fails the read, though it is parsed aside
// while the far end and the first range are asked for.
void ClientRest::brokenFirstPageFailsTheRead()
{
    const QByteArray none = httpAnswer(200, "[]"_ba);   // the far end and every range after the page
    ScriptedPeer peer({httpAnswer(200, R"([{"id":1},{"id":2,"n":nul},{"id":3}])"_ba), none, none, none, none});
    BackendOptions o = db().options();
    o.url = peer.url();
    o.maxRows = 3;
    Backend b(o);
    QVERIFY_THROWS_EXCEPTION(BackendError, awaitTask(b.from(u"items"_s).select(u"id"_s).execute()));
}

void ClientRest::singleAndMaybeSingle()
{
    QCOMPARE(awaitTask(db().from(u"items"_s).select(u"nama"_s).eq(u"id"_s, 3).single()).value(u"nama").toString(),
             u"Kopi \"Toraja\""_s);
    for (const auto &grp : {u"none"_s, u"a"_s}) {
        try {
            awaitTask(db().from(u"items"_s).select().eq(u"grp"_s, grp).single());
            QFAIL("single accepted a count other than one");
        } catch (const PostgrestException &e) {
            QCOMPARE(e.code, u"PGRST116"_s);
            QCOMPARE(e.status, 406);
        }
    }

    QVERIFY(!awaitTask(db().from(u"items"_s).select().eq(u"id"_s, 99).maybeSingle()));
    const std::optional<QJsonObject> one = awaitTask(db().from(u"items"_s).select().eq(u"id"_s, 5).maybeSingle());
    QVERIFY(one);
    QCOMPARE(one->value(u"nama").toString(), u"Susu + Madu"_s);
    try {
        awaitTask(db().from(u"items"_s).select().eq(u"grp"_s, u"c"_s).maybeSingle());
        QFAIL("maybeSingle accepted two rows");
    } catch (const PostgrestException &e) {
        QCOMPARE(e.code, u"PGRST116"_s);
        QVERIFY(e.details.contains(u"2 rows"));
    }
}

void ClientRest::writes()
{
    _pg->exec("truncate public.scratch");
    // Without select(): nothing comes back, but the row is there.
    QCOMPARE(awaitTask(db().from(u"scratch"_s).insert(QJsonObject{{u"id"_s, 1}, {u"nama"_s, u"a"_s}}).execute()),
             QJsonArray());
    // Several rows whose keys differ: a missing key is null.
    const QJsonArray inserted =
        awaitTask(db().from(u"scratch"_s)
                      .insert(QJsonArray{QJsonObject{{u"id"_s, 2}, {u"nama"_s, u"b"_s}},
                                         QJsonObject{{u"id"_s, 3}, {u"jumlah"_s, 7}}})
                      .select(u"id,nama,jumlah"_s)
                      .execute());
    QCOMPARE(inserted.size(), 2);
    QVERIFY(inserted[1][u"nama"].isNull());
    QVERIFY(inserted[0][u"jumlah"].isNull());

    const QJsonArray updated = awaitTask(
        db().from(u"scratch"_s).update(QJsonObject{{u"jumlah"_s, 9}}).in(u"id"_s, {1, 2}).select(u"id"_s).execute());
    QCOMPARE(updated.size(), 2);
    QCOMPARE(awaitTask(db().from(u"scratch"_s).select().eq(u"jumlah"_s, 9).execute()).size(), 2);

    const QJsonObject one = awaitTask(db().from(u"scratch"_s).update(QJsonObject{{u"nama"_s, u"c"_s}}).eq(u"id"_s, 3).select().single());
    QCOMPARE(one.value(u"nama").toString(), u"c"_s);

    awaitTask(db().from(u"scratch"_s).remove().eq(u"id"_s, 1).execute());
    QCOMPARE(idsOf(awaitTask(db().from(u"scratch"_s).select(u"id"_s).order(u"id"_s, true).execute())),
             QList<int>({2, 3}));
}

void ClientRest::upserts()
{
    _pg->exec("truncate public.pairs");
    _pg->exec("insert into public.pairs values (1, 1, 'lama')");
    const QJsonArray rows{QJsonObject{{u"a"_s, 1}, {u"b"_s, 1}, {u"v"_s, u"baru"_s}},
                          QJsonObject{{u"a"_s, 1}, {u"b"_s, 2}, {u"v"_s, u"kedua"_s}}};
    // Ignoring duplicates keeps the existing row and adds the new one.
    awaitTask(db().from(u"pairs"_s).upsert(rows, {u"a"_s, u"b"_s}, true).execute());
    QCOMPARE(awaitTask(db().from(u"pairs"_s).select(u"v"_s).match({{u"a"_s, 1}, {u"b"_s, 1}}).single())[u"v"].toString(),
             u"lama"_s);
    QCOMPARE(awaitTask(db().from(u"pairs"_s).select().execute()).size(), 2);
    // Merging replaces it.
    const QJsonArray merged = awaitTask(db().from(u"pairs"_s).upsert(rows, {u"a"_s, u"b"_s}).select().execute());
    QCOMPARE(merged.size(), 2);
    QCOMPARE(awaitTask(db().from(u"pairs"_s).select(u"v"_s).match({{u"a"_s, 1}, {u"b"_s, 1}}).single())[u"v"].toString(),
             u"baru"_s);
}

void ClientRest::rpc()
{
    QCOMPARE(awaitTask(db().rpc(u"tambah"_s, QJsonObject{{u"a"_s, 2}, {u"b"_s, 40}})), QJsonValue(42));
    QCOMPARE(awaitTask(db().rpc(u"kosong"_s)), QJsonValue(QJsonValue::Null));
    try {
        awaitTask(db().rpc(u"gagal"_s));
        QFAIL("a raising function succeeded");
    } catch (const PostgrestException &e) {
        QCOMPARE(e.message, u"Gagal di fungsi"_s);
        QCOMPARE(e.code, u"P0001"_s);
        QCOMPARE(e.hint, u"coba lagi"_s);
        QCOMPARE(e.status, 400);
    }
}

void ClientRest::errorsFromTheServer_data()
{
    QTest::addColumn<bool>("asUser");
    QTest::addColumn<QString>("table");
    QTest::addColumn<Recipe>("recipe");
    QTest::addColumn<bool>("single");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");

    const Recipe insertId1 = [](QueryBuilder &q) { q.insert(QJsonObject{{u"id"_s, 1}}); };
    QTest::newRow("409 duplicate key") << false << u"items"_s << insertId1 << false << 409 << u"23505"_s;
    QTest::newRow("401 anonymous without the right") << false << u"secret"_s << insertId1 << false << 401
                                                     << u"42501"_s;
    QTest::newRow("403 signed in, refused by row-level security")
        << true << u"secret"_s << insertId1 << false << 403 << u"42501"_s;
    QTest::newRow("406 single of none") << false << u"items"_s
                                        << Recipe([](QueryBuilder &q) { q.select().eq(u"id"_s, 999); }) << true
                                        << 406 << u"PGRST116"_s;
    QTest::newRow("400 unknown column") << false << u"items"_s
                                        << Recipe([](QueryBuilder &q) { q.select(u"tidak_ada"_s); }) << false << 400
                                        << QString();
    QTest::newRow("404 unknown table") << false << u"tidak_ada"_s << Recipe([](QueryBuilder &q) { q.select(); })
                                       << false << 404 << QString();
}

void ClientRest::errorsFromTheServer()
{
    QFETCH(bool, asUser);
    QFETCH(QString, table);
    QFETCH(Recipe, recipe);
    QFETCH(bool, single);
    QFETCH(int, status);
    QFETCH(QString, code);
    // A signed-in caller: the bearer is a user token.
    BackendOptions o = db().options();
    if (asUser)
        o.anonKey = QString::fromLatin1(ServerProcess::token(
            QJsonObject{{u"sub"_s, u"0b7c1f1e-0000-4000-8000-00000000c11e"_s}, {u"role"_s, u"authenticated"_s}}));
    Backend client(o);
    QueryBuilder q = client.from(table);
    recipe(q);
    try {
        if (single)
            awaitTask(q.single());
        else
            awaitTask(q.execute());
        QFAIL("the call succeeded");
    } catch (const PostgrestException &e) {
        QCOMPARE(e.status, status);
        if (!code.isEmpty())
            QCOMPARE(e.code, code);
        QVERIFY(!e.message.isEmpty());
        // The server's own words, never the transport's (which name the URL).
        QVERIFY2(!e.message.contains(u"127.0.0.1"_s) && !e.message.contains(u"rest/v1"_s), qPrintable(e.message));
    }
}

void ClientRest::timeOutAndServerDown()
{
    // A peer that accepts and never answers.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    QList<QTcpSocket *> held;
    connect(&silent, &QTcpServer::newConnection, this, [&] { held << silent.nextPendingConnection(); });
    BackendOptions o = db().options();
    o.url = u"http://127.0.0.1:"_s + QString::number(silent.serverPort());
    Backend slow(o);
    QElapsedTimer clock;
    clock.start();
    QVERIFY_THROWS_EXCEPTION(TimeoutError, awaitTask(slow.from(u"items"_s).select().timeout(300ms).execute()));
    QVERIFY(clock.elapsed() < 5000);
    QVERIFY_THROWS_EXCEPTION(TimeoutError, awaitTask(slow.rpc(u"tambah"_s, {}, 300ms)));

    // Nobody listens at all.
    const quint16 closed = serverFreePort();
    o.url = u"http://127.0.0.1:"_s + QString::number(closed);
    Backend down(o);
    try {
        awaitTask(down.from(u"items"_s).select().execute());
        QFAIL("reached a closed port");
    } catch (const NetworkError &e) {
        QVERIFY(!QString::fromUtf8(e.what()).contains(QString::number(closed)));
    }
    qDeleteAll(held);
}

void ClientRest::builderOutlivesItsExpression()
{
    // The temporary builder dies at the end of the statement; the task must still work.
    auto task = db().from(u"items"_s).select(u"id"_s).in(u"id"_s, {1, 2, 3}).order(u"id"_s, true).execute();
    QCOMPARE(idsOf(awaitTask(std::move(task))), QList<int>({1, 2, 3}));
}

QTEST_GUILESS_MAIN(ClientRest)
#include "client_rest.moc"
