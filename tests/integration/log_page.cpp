// The activity-log page against the local server: the business's rows newest first (read once on
// opening), another business's rows never, rows written while the page is open (by the database
// and by another user of the business), a long log shown page by page while rows are written, a
// burst of changes on a large log, a business without rows, an account without a business, and a
// page closed mid-load.
#include "log_page.h"
#include "log_page_list.h"
#include "app_session.h"
#include "await_task.h"
#include "fault_proxy.h"
#include "backend/backend.h"
#include "service/log_service.h"

#include <QJsonObject>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

void addRow(const QString &idUsaha, const QString &aktivitas, const QString &waktu)
{
    app_session::exec(u"insert into public.log_aktivitas (id_usaha, aktivitas, halaman, detail, waktu, nama, role) "
                      "values ($1, $2, 'Uji', '', $3::timestamp, 'Uji', 'staff')"_s,
                      {idUsaha, aktivitas, waktu});
}

QStringList aktivitasOf(const QJsonArray &rows)
{
    QStringList out;
    for (const QJsonValue &v : rows)
        out << v.toObject().value(u"aktivitas"_s).toString();
    return out;
}

// A second user on a client of its own: a member of idUsaha (or an admin of a new business when empty).
struct OtherUser
{
    std::unique_ptr<Backend> client;
    QString userId;
};

OtherUser signUpStaff(const QString &idUsaha, const QString &nama)
{
    BackendOptions o;
    o.url = qEnvironmentVariable("LORENTA_TEST_URL");
    o.anonKey = qEnvironmentVariable("LORENTA_TEST_ANON_KEY");
    o.secretStore = std::make_shared<MemoryStore>();
    o.restoreSession = false;
    OtherUser u{std::make_unique<Backend>(o), {}};
    const QString email = u"staf-"_s + nama.toLower().replace(u' ', u'-') + u"-"_s + idUsaha.toLower() + u"@contoh.test"_s;
    awaitTask(u.client->auth().signUp(email, u"rahasia-uji-123"_s,
                                      {{u"nama"_s, nama}, {u"role"_s, u"staff"_s}, {u"id_usaha"_s, idUsaha}}));
    const AuthResponse r = awaitTask(u.client->auth().signInWithPassword(email, u"rahasia-uji-123"_s));
    u.userId = r.user ? r.user->id : QString();
    return u;
}

// Three wheel notches past the top of the list: a pull.
void pull(LogListView *list)
{
    for (int i = 0; i < 3; ++i) {
        const QPointF at(list->viewport()->width() / 2.0, 20);
        QWheelEvent e(at, list->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(list->viewport(), &e);
    }
}

// The detail of the row shown with this activity ("" when none is).
QString detailShown(const LogPage &page, const QString &aktivitas)
{
    for (const QJsonValue &v : page.rows())
        if (v[u"aktivitas"_s].toString() == aktivitas)
            return v[u"detail"_s].toString();
    return QString();
}

// The keys of the cards the list shows, top to bottom.
QStringList cardKeys(const LogListView *list)
{
    QStringList keys;
    for (int i = 0; i < list->cards()->rowCount(); ++i)
        keys << log_tile::keyOf(list->cards()->row(i));
    return keys;
}

// The list holds the business's rows in the order a fresh read gives, each once, and the card
// being read (readKey, its top at readTop) is where it was.
void verifyShownAsRead(const LogPage &page, const QString &idUsaha, const QString &readKey, int readTop)
{
    QStringList want, shown;
    for (const QJsonValue &v : app_session::query(
             u"select id::text as id from public.log_aktivitas where id_usaha = $1 order by waktu desc"_s, {idUsaha}))
        want << v[u"id"_s].toString();
    for (const QJsonValue &v : page.rows())
        shown << QString::number(v[u"id"_s].toInteger());
    QCOMPARE(shown, want);
    QCOMPARE(QSet<QString>(shown.cbegin(), shown.cend()).size(), shown.size());
    LogListView *list = page.list();
    QCOMPARE(cardKeys(list), want);
    const int row = list->cards()->rowOf(readKey);
    QVERIFY(row >= 0);
    QCOMPARE(list->visualRect(list->cards()->index(row)).top(), readTop);
}

} // namespace

class LogPageTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (!app_session::available())
            QSKIP("needs the local server (scripts/test.sh)");
    }

    void showsTheBusinessLiveNewestFirst()
    {
        app_session::Admin other, admin;
        try {
            other = app_session::signUpAdmin(u"Warung Lain"_s, u"Depok"_s);
            admin = app_session::signUpAdmin(u"Warung Log"_s, u"Bogor"_s);
        } catch (const app_session::NoAuthService &) {
            QSKIP("the local server answers no auth requests yet");
        }
        addRow(admin.idUsaha, u"Lama"_s, u"2025-01-01T08:00:00"_s);
        addRow(admin.idUsaha, u"Baru"_s, u"2025-03-01T08:00:00"_s);
        addRow(other.idUsaha, u"Asing"_s, u"2025-02-01T08:00:00"_s);

        // The reads of the log that reach the server (one request each, for so few rows).
        QObject counting;
        int reads = 0;
        connect(&app_session::backend().network(), &QNetworkAccessManager::finished, &counting, [&](QNetworkReply *r) {
            if (r->operation() == QNetworkAccessManager::GetOperation && r->url().path().endsWith(u"/log_aktivitas"_s))
                ++reads;
        });
        LogPage page(app_session::backend());
        QVERIFY(page.loading());
        QTRY_VERIFY_WITH_TIMEOUT(!page.loading(), 10000);
        QCOMPARE(aktivitasOf(page.rows()), (QStringList{u"Baru"_s, u"Lama"_s}));
        QVERIFY(page.streaming());
        QTest::qWait(300);
        QCOMPARE(reads, 1);   // the stream's first read is the page's load

        addRow(other.idUsaha, u"Asing lagi"_s, u"2025-02-15T08:00:00"_s);
        addRow(admin.idUsaha, u"Tengah"_s, u"2025-02-01T08:00:00"_s);
        QTRY_COMPARE_WITH_TIMEOUT(aktivitasOf(page.rows()), (QStringList{u"Baru"_s, u"Tengah"_s, u"Lama"_s}), 10000);
        QTest::qWait(300);
        QCOMPARE(aktivitasOf(page.rows()), (QStringList{u"Baru"_s, u"Tengah"_s, u"Lama"_s}));
    }

    void anotherUserOfTheBusinessLive()
    {
        app_session::Admin other, admin;
        try {
            other = app_session::signUpAdmin(u"Warung Seberang"_s, u"Depok"_s);
            admin = app_session::signUpAdmin(u"Warung Ramai"_s, u"Bogor"_s);
        } catch (const app_session::NoAuthService &) {
            QSKIP("the local server answers no auth requests yet");
        }
        addRow(admin.idUsaha, u"Pertama"_s, u"2025-01-01T08:00:00"_s);
        const OtherUser staff = signUpStaff(admin.idUsaha, u"Staf Ramai"_s);
        const OtherUser stranger = signUpStaff(other.idUsaha, u"Staf Seberang"_s);
        QVERIFY(!staff.userId.isEmpty() && !stranger.userId.isEmpty());

        LogPage page(app_session::backend());
        QTRY_VERIFY_WITH_TIMEOUT(!page.loading() && page.streaming(), 10000);
        QCOMPARE(aktivitasOf(page.rows()), QStringList{u"Pertama"_s});

        // Written now, through each user's own client as the pages write them: the newest on top.
        awaitTask(LogService(*stranger.client).addLog(u"Asing"_s, u"dari usaha lain"_s, u"Uji"_s));
        awaitTask(LogService(*staff.client).addLog(u"Tambah Data"_s, u"dari staf"_s, u"Uji"_s));
        QTRY_COMPARE_WITH_TIMEOUT(aktivitasOf(page.rows()), (QStringList{u"Tambah Data"_s, u"Pertama"_s}), 10000);
        QCOMPARE(page.rows().first().toObject().value(u"user_id"_s).toString(), staff.userId);
        QCOMPARE(page.list()->cards()->rowCount(), 2);
        QTest::qWait(500);
        QCOMPARE(aktivitasOf(page.rows()), (QStringList{u"Tambah Data"_s, u"Pertama"_s}));
    }

    // A burst on a log of thousands while the reader is halfway down: rows above and below the
    // card being read, one changed, one deleted. The list takes them in place (never a whole new
    // list), in the order a fresh read gives, each row once, and the card being read stays put.
    void burstOnALargeLog()
    {
        app_session::Admin admin;
        try {
            admin = app_session::signUpAdmin(u"Warung Besar"_s, u"Bogor"_s);
        } catch (const app_session::NoAuthService &) {
            QSKIP("the local server answers no auth requests yet");
        }
        app_session::exec(u"insert into public.log_aktivitas (id_usaha, aktivitas, halaman, detail, waktu, nama, role) "
                          "select $1, 'Baris ' || g, 'Uji', case when g % 5 = 0 then repeat('panjang ', 40) else 'pendek' end, "
                          "timestamp '2025-01-01' + g * interval '1 minute', 'Uji', 'staff' from generate_series(1, 3000) g"_s,
                          {admin.idUsaha});
        LogPage page(app_session::backend());
        page.resize(800, 600);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QTRY_VERIFY_WITH_TIMEOUT(!page.loading() && page.streaming(), 30000);
        LogListView *list = page.list();
        QCOMPARE(list->cards()->rowCount(), 3000);
        QTest::qWait(300);

        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum() / 2);
        QCoreApplication::processEvents();
        const QModelIndex top = list->indexAt(QPoint(1, 1));
        const QString readKey = log_tile::keyOf(list->cards()->row(top.row()));
        const int readTop = list->visualRect(top).top();
        QSignalSpy resets(list->cards(), &QAbstractItemModel::modelReset);

        // One statement, one transaction: 100 newer rows, 20 among the old ones, a change and a delete.
        app_session::exec(
            u"with baru as (insert into public.log_aktivitas (id_usaha, aktivitas, halaman, detail, waktu, nama, role) "
            "  select $1, 'Baru ' || g, 'Uji', 'baru', timestamp '2025-03-01' + g * interval '1 second', 'Uji', 'staff' "
            "  from generate_series(1, 100) g), "
            "sela as (insert into public.log_aktivitas (id_usaha, aktivitas, halaman, detail, waktu, nama, role) "
            "  select $1, 'Sela ' || g, 'Uji', 'sela', timestamp '2025-01-01' + (g * 150) * interval '1 minute' "
            "  + interval '30 seconds', 'Uji', 'staff' from generate_series(1, 20) g), "
            "ubah as (update public.log_aktivitas set detail = 'diubah' where id_usaha = $1 and aktivitas = 'Baris 10'), "
            "hapus as (delete from public.log_aktivitas where id_usaha = $1 and aktivitas = 'Baris 20') "
            "select 1"_s,
            {admin.idUsaha});
        QTRY_VERIFY_WITH_TIMEOUT(list->cards()->rowCount() == 3000 + 120 - 1
                                     && detailShown(page, u"Baris 10"_s) == u"diubah"_s,
                                 20000);
        QTest::qWait(300);
        QCoreApplication::processEvents();
        verifyShownAsRead(page, admin.idUsaha, readKey, readTop);
        QCOMPARE(resets.size(), 0);
    }

    // A long log shows its newest page at once and the later pages below it as they come, the
    // card being read staying put. Rows written while a later page is still on its way (among the
    // rows shown, among those still to come, newer than all) and a change and a delete on either
    // side each end up once, in the order a fresh read gives.
    void longLogShowsPageByPage()
    {
        app_session::Admin admin;
        try {
            admin = app_session::signUpAdmin(u"Warung Panjang"_s, u"Bogor"_s);
        } catch (const app_session::NoAuthService &) {
            QSKIP("the local server answers no auth requests yet");
        }
        app_session::exec(u"delete from public.log_aktivitas where id_usaha = $1"_s, {admin.idUsaha});
        app_session::exec(u"insert into public.log_aktivitas (id_usaha, aktivitas, halaman, detail, waktu, nama, role) "
                          "select $1, 'Baris ' || g, 'Uji', case when g % 7 = 0 then repeat('panjang ', 30) else 'pendek' end, "
                          "timestamp '2025-01-01' + g * interval '1 minute', 'Uji', 'staff' from generate_series(1, 2500) g"_s,
                          {admin.idUsaha});

        // The second page of the log waits in the proxy until released.
        const QString logPath = u"/rest/v1/log_aktivitas"_s;
        FaultProxy proxy(qEnvironmentVariable("LORENTA_TEST_URL"));
        int logReads = 0;
        connect(&proxy, &FaultProxy::requestSeen, &proxy, [&](int id) {
            const FaultProxy::Exchange e = proxy.exchanges().at(id - 1);
            if (e.method == "GET" && e.path == logPath && ++logReads == 1)
                proxy.add("GET", logPath, FaultProxy::Fault::Hold);
        });
        const auto db = proxy.signedInClient(qEnvironmentVariable("LORENTA_TEST_ANON_KEY"), admin.email, admin.password);
        LogPage page(*db);
        page.resize(800, 600);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        LogListView *list = page.list();
        QTRY_VERIFY_WITH_TIMEOUT(!page.loading(), 20000);
        QCOMPARE(list->cards()->rowCount(), 1000);
        QVERIFY(!page.streaming());
        QCOMPARE(aktivitasOf(page.rows()).first(), u"Baris 2500"_s);
        QCOMPARE(aktivitasOf(page.rows()).last(), u"Baris 1501"_s);

        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum() / 2);
        QCoreApplication::processEvents();
        const QModelIndex top = list->indexAt(QPoint(1, 1));
        const QString readKey = log_tile::keyOf(list->cards()->row(top.row()));
        const int readTop = list->visualRect(top).top();

        app_session::exec(
            u"with baru as (insert into public.log_aktivitas (id_usaha, aktivitas, halaman, detail, waktu, nama, role) "
            "  values ($1, 'Baru', 'Uji', '', timestamp '2025-03-01', 'Uji', 'staff'), "
            "         ($1, 'Sela atas', 'Uji', '', timestamp '2025-01-01' + 2100 * interval '1 minute' + interval '30 seconds', 'Uji', 'staff'), "
            "         ($1, 'Sela bawah', 'Uji', '', timestamp '2025-01-01' + 100 * interval '1 minute' + interval '30 seconds', 'Uji', 'staff')), "
            "ubah as (update public.log_aktivitas set detail = 'diubah' where id_usaha = $1 and aktivitas in ('Baris 2300', 'Baris 10')), "
            "hapus as (delete from public.log_aktivitas where id_usaha = $1 and aktivitas in ('Baris 2400', 'Baris 1200')) "
            "select 1"_s,
            {admin.idUsaha});
        QTest::qWait(500);   // the feed brings the changes while the read still runs
        proxy.release();

        QTRY_VERIFY_WITH_TIMEOUT(page.streaming(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(list->cards()->rowCount() == 2500 + 3 - 2
                                     && detailShown(page, u"Baris 2300"_s) == u"diubah"_s,
                                 10000);
        QTest::qWait(300);
        QCoreApplication::processEvents();
        verifyShownAsRead(page, admin.idUsaha, readKey, readTop);
        QCOMPARE(detailShown(page, u"Baris 10"_s), u"diubah"_s);
    }

    void businessWithoutRows()
    {
        app_session::Admin admin;
        try {
            admin = app_session::signUpAdmin(u"Warung Sepi"_s, u"Bogor"_s);
        } catch (const app_session::NoAuthService &) {
            QSKIP("the local server answers no auth requests yet");
        }
        app_session::exec(u"delete from public.log_aktivitas where id_usaha = $1"_s, {admin.idUsaha});
        LogPage page(app_session::backend());
        page.resize(800, 600);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QTRY_VERIFY_WITH_TIMEOUT(!page.loading(), 10000);
        QVERIFY(page.rows().isEmpty());
        QVERIFY(page.list()->showsEmptyText());
        QVERIFY(page.list()->isVisible());
        QVERIFY(page.streaming());

        // A row the live stream never hears of (its change trigger does not fire); only a read finds it.
        app_session::exec(u"set session_replication_role = replica"_s);
        addRow(admin.idUsaha, u"Terlewat"_s, u"2025-05-05T08:00:00"_s);
        app_session::exec(u"set session_replication_role = origin"_s);
        QTest::qWait(300);
        pull(page.list());
        QVERIFY(page.loading());   // the spinner replaces the list during the pull's load
        QVERIFY(!page.list()->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!page.loading(), 10000);
        QCOMPARE(aktivitasOf(page.rows()), QStringList{u"Terlewat"_s});
        QVERIFY(!page.list()->showsEmptyText());
    }

    // The first read is the page's load: when the log cannot be read, the line is written, the
    // empty list shows and no live list is kept; a refresh then reads and goes live.
    void aFailedFirstReadOpensNothing()
    {
        app_session::Admin admin;
        try {
            admin = app_session::signUpAdmin(u"Warung Tertutup"_s, u"Bogor"_s);
        } catch (const app_session::NoAuthService &) {
            QSKIP("the local server answers no auth requests yet");
        }
        addRow(admin.idUsaha, u"Tersimpan"_s, u"2025-01-01T08:00:00"_s);
        struct Regrant
        {
            ~Regrant() { app_session::exec(u"grant select on public.log_aktivitas to authenticated"_s); }
        } regrant;
        app_session::exec(u"revoke select on public.log_aktivitas from authenticated"_s);
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(u"^\u274C Gagal mengambil log: .+"_s));
        LogPage page(app_session::backend());
        QTRY_VERIFY_WITH_TIMEOUT(!page.loading(), 15000);
        QVERIFY(!page.streaming());
        QVERIFY(page.rows().isEmpty());
        QVERIFY(page.list()->showsEmptyText());

        app_session::exec(u"grant select on public.log_aktivitas to authenticated"_s);
        page.refreshButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!page.loading() && page.streaming(), 15000);
        QCOMPARE(aktivitasOf(page.rows()), QStringList{u"Tersimpan"_s});
        QTest::qWait(300);
        addRow(admin.idUsaha, u"Langsung"_s, u"2025-02-01T08:00:00"_s);
        QTRY_COMPARE_WITH_TIMEOUT(aktivitasOf(page.rows()), (QStringList{u"Langsung"_s, u"Tersimpan"_s}), 10000);
    }

    void accountWithoutABusiness()
    {
        app_session::Admin admin;
        try {
            admin = app_session::signUpAdmin(u"Warung Tanpa"_s, u"Bogor"_s);
        } catch (const app_session::NoAuthService &) {
            QSKIP("the local server answers no auth requests yet");
        }
        addRow(admin.idUsaha, u"Milik usaha"_s, u"2025-01-01T08:00:00"_s);
        app_session::exec(u"update public.profiles set id_usaha = null, role = null where id = $1::uuid"_s,
                          {admin.userId});
        LogPage page(app_session::backend());
        QTRY_VERIFY_WITH_TIMEOUT(!page.loading(), 10000);
        QVERIFY(page.rows().isEmpty());
        QVERIFY(page.list()->showsEmptyText());
        QVERIFY(!page.streaming());
        // A refresh reads again and still opens nothing.
        page.refreshButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!page.loading(), 10000);
        QVERIFY(!page.streaming());
        QVERIFY(page.rows().isEmpty());
    }

    void closedDuringALoad_data()
    {
        QTest::addColumn<int>("afterMs");   // how long the load ran before the page closed
        QTest::newRow("at once") << 0;
        QTest::newRow("mid-load") << 15;
    }
    void closedDuringALoad()
    {
        QFETCH(int, afterMs);
        app_session::Admin admin;
        try {
            admin = app_session::signUpAdmin(u"Warung Tutup"_s, u"Bogor"_s);
        } catch (const app_session::NoAuthService &) {
            QSKIP("the local server answers no auth requests yet");
        }
        for (int i = 0; i < 50; ++i)
            addRow(admin.idUsaha, u"Baris %1"_s.arg(i), u"2025-01-01T08:00:00"_s);
        QPointer<LogPage> page = new LogPage(app_session::backend());
        QVERIFY(page->loading());
        QTest::qWait(afterMs);
        const bool stillLoading = page->loading();
        delete page;
        QTest::qWait(800);   // the load's answers arrive for a page that is gone
        QVERIFY(page.isNull());
        if (!stillLoading)
            qInfo("the load had ended before the page closed");
        // The client still works afterwards.
        LogPage next(app_session::backend());
        QTRY_VERIFY_WITH_TIMEOUT(!next.loading(), 10000);
        QCOMPARE(next.rows().size(), 50);
    }
};

QTEST_MAIN(LogPageTest)
#include "log_page.moc"
