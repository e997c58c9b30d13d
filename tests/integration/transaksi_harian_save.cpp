// The accumulating save of a day against a lorenta-server of the test's own: what the page stores,
// a failure inside the save, saves of one day at once, saves whose answer is lost, refused on the
// network layer's own resend, or held past the client's limit (through the fault proxy), and what
// a running save leaves of the page.

#include "input_transaksi_page.h"
#include "widget/leave_check_dialog.h"
#include "transaksi_entry_card.h"
#include "widget/top_toast.h"

#include "admin_secret.h"
#include "await_task.h"
#include "backend/backend.h"
#include "preferences.h"
#include "format.h"
#include "fault_proxy.h"
#include "server_fixture.h"

#include "pg.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QUuid>


#include <thread>

using namespace Qt::StringLiterals;
using lorenta::PgConnection;

namespace {

// Both hashed into the inserted user's row in initTestCase and sent with every password sign-in.
constexpr auto kPassword = "rahasia123";
// The two RPC paths the fault proxy matches on: the save itself and the question about a save's
// status.
const QString kSimpan = u"/rest/v1/rpc/simpan_transaksi_harian"_s;
const QString kStatus = u"/rest/v1/rpc/status_simpan_transaksi_harian"_s;

// Returns n letters from A to Z, since bounded(26) gives 0 to 25; used to make the business ID and
// the trigger names unique per run.
QString randomLetters(int n)
{
    QString s;
    for (int i = 0; i < n; ++i)
        s += QChar(u'A' + QRandomGenerator::global()->bounded(26));
    return s;
}

// Collects the messages of the top toasts shown while it lives.
class ToastRecorder
{
public:
    // Every 10 ms, any toast under the window not seen before is recorded once, in the order
    // found; the timer only fires while an event loop runs, such as inside awaitTask.
    explicit ToastRecorder(QWidget *window)
    {
        QObject::connect(&_poll, &QTimer::timeout, [this, window] {
            for (TopToast *t : window->findChildren<TopToast *>())
                if (!_seen.contains(t)) {
                    _seen << t;
                    messages << t->message();
                }
        });
        _poll.start(10);
    }
    QStringList messages;

private:
    QTimer _poll;
    // Toasts already recorded, so a toast still visible on later polls is not counted twice.
    QList<QPointer<TopToast>> _seen;
};

} // namespace

// Tests that need a signed-in client skip when initTestCase found no way to sign in; the tests
// that use tokenClient run regardless.
#define REQUIRE_AUTH()                                                                                       \
    do {                                                                                                     \
        if (!_authAvailable)                                                                                 \
            QSKIP("the client can neither sign in nor restore a sign-in state yet");          \
    } while (false)

// One server, one business and one admin user serve the whole suite; each test uses a date of its
// own, so rows stored by one test never reach another's checks.
class TransaksiHarianSaveTest : public QObject
{
    Q_OBJECT

    ServerProcess _server;
    // Holds prefs.ini, where the page's local copies and pending-save markers go during the tests.
    QTemporaryDir _dir;
    std::unique_ptr<PgConnection> _pg;
    QString _idUsaha;
    QString _userId;
    QString _email;
    QByteArray _userToken;
    // Set by the probe at the end of initTestCase; _passwordSignIn then chooses how signedInClient
    // signs in.
    bool _authAvailable = false;
    bool _passwordSignIn = false;

    // Backend client acting as the admin without a sign-in (his token as the key).
    std::unique_ptr<Backend> tokenClient() const
    {
        // Persistence, refresh and restore are all off, so clients made here share no stored
        // state; twoSavesOfOneDayAtOnce relies on two of them acting independently.
        BackendOptions o;
        o.url = _server.url;
        o.anonKey = QString::fromUtf8(_userToken);
        o.persistSession = false;
        o.autoRefresh = false;
        o.restoreSession = false;
        return std::make_unique<Backend>(o);
    }

    // A client signed in as the admin: by password where the server and client can, else by
    // restoring a saved sign-in state that holds a token of the fixture's secret.
    std::unique_ptr<Backend> signedInClient(const QString &url = {},
                                            std::chrono::milliseconds requestLimit = std::chrono::seconds(30)) const
    {
        // A fresh in-memory store per client, so a session written for one client is never seen by
        // another.
        auto store = std::make_shared<MemoryStore>();
        BackendOptions o;
        o.url = url.isEmpty() ? _server.url : url;
        o.requestLimit = requestLimit;
        o.anonKey = QString::fromUtf8(_server.anonKey);
        o.autoRefresh = false;
        // The fixed storage key is where the session below is written and where the restore looks
        // for it.
        o.storageKeyOverride = u"sb-test-auth-token"_s;
        o.secretStore = store;
        o.restoreSession = !_passwordSignIn;
        if (!_passwordSignIn) {
            // The session claims an hour of validity; autoRefresh is off, so its dummy refresh
            // token is never used.
            const qint64 exp = QDateTime::currentSecsSinceEpoch() + 3600;
            const QJsonObject session{
                {u"access_token"_s, QString::fromUtf8(_userToken)}, {u"token_type"_s, u"bearer"_s},
                {u"expires_in"_s, 3600}, {u"expires_at"_s, exp}, {u"refresh_token"_s, u"unused"_s},
                {u"user"_s, QJsonObject{{u"id"_s, _userId}, {u"email"_s, _email}, {u"aud"_s, u"authenticated"_s},
                                        {u"role"_s, u"authenticated"_s}, {u"user_metadata"_s, QJsonObject{}}}}};
            // Written before the Backend is built, since the restore reads this store.
            awaitTask(store->write(o.storageKeyOverride, QString::fromUtf8(QJsonDocument(session).toJson())));
        }
        auto db = std::make_unique<Backend>(o);
        if (_passwordSignIn)
            awaitTask(db->auth().signInWithPassword(_email, QString::fromLatin1(kPassword)));
        else
            awaitTask(db->auth().waitUntilRestored());
        // Thrown so the probe in initTestCase can catch it and try the other way of signing in.
        if (!db->auth().currentUser())
            throw std::runtime_error("not signed in");
        return db;
    }

    lorenta::PgResult sql(const QByteArray &statement, const lorenta::PgParams &params = {})
    {
        // Runs on the direct database connection made in initTestCase, outside the client, to seed
        // rows and to check what a save stored.
        return _pg->exec(statement, params);
    }

    // The day's stored groups as "kind|category|sub|name=sum xN".
    QStringList day(const QString &tanggal)
    {
        // Stored rows "Pajak…" −10000 and −20000 give "beban_usaha|Pajak Pengahsilan UMKM||=-30000
        // x2"; after a page save each group should end as "x1". An empty sub or name becomes an
        // empty field, and the sort puts beban before penjualan.
        const auto r = sql("select jenis_transaksi || '|' || kategori || '|' || coalesce(sub_kategori, '') || '|' ||"
                           " coalesce(custom_label, '') || '=' || sum(jumlah) || ' x' || count(*)"
                           " from public.transaksi_harian where id_usaha = $1 and tanggal = $2"
                           " group by jenis_transaksi, kategori, sub_kategori, custom_label order by 1",
                           {_idUsaha.toUtf8(), tanggal.toUtf8()});
        QStringList out;
        for (int i = 0; i < r.rows(); ++i)
            out << r.text(i, 0);
        return out;
    }

    void store(const QString &tanggal, const QString &jenis, const QString &kategori, qint64 jumlah,
               const QString &keterangan = {})
    {
        // Rows stored as if by an earlier save, with a fixed past created_at that later checks use
        // to tell them from rows a save writes; an empty note is stored as SQL null.
        sql("insert into public.transaksi_harian (id_usaha, tanggal, jenis_transaksi, kategori, jumlah, keterangan,"
            " created_at) values ($1, $2, $3, $4, $5, $6, '2025-01-01 08:00')",
            {_idUsaha.toUtf8(), tanggal.toUtf8(), jenis.toUtf8(), kategori.toUtf8(), QByteArray::number(jumlah),
             keterangan.isEmpty() ? std::nullopt : std::optional<QByteArray>(keterangan.toUtf8())});
    }

    QJsonObject rpcArgs(const QString &tanggal, const QString &kategori, qint64 jumlah, const QString &id) const
    {
        // A single penjualan group; p_id_simpan is the save's ID, and retriedSaveCountsOnce shows
        // that a second call with the same ID returns false and stores nothing.
        QJsonObject group{{u"jenis_transaksi"_s, u"penjualan"_s}, {u"kategori"_s, kategori}, {u"jumlah"_s, jumlah}};
        return QJsonObject{{u"p_id_usaha"_s, _idUsaha},
                           {u"p_tanggal"_s, tanggal},
                           {u"p_created_at"_s, u"2025-01-01T21:00:00"_s},
                           {u"p_groups"_s, QJsonArray{group}},
                           {u"p_id_simpan"_s, id}};
    }

    std::unique_ptr<InputTransaksiPage> openPage(Backend &db, const QDate &tanggal)
    {
        // Sized and shown so its cards are laid out; awaitTask on showDate returns only once the
        // day is loaded.
        auto page = std::make_unique<InputTransaksiPage>(_idUsaha, db);
        page->resize(800, 900);
        page->show();
        awaitTask(page->showDate(tanggal));
        return page;
    }

    EntryCard *lastCard(InputTransaksiPage &page, RowKind kind)
    {
        // Lets the card for a row just added be created, then returns the last visible card whose
        // row has the key of the kind's last row, or null when there is none.
        QTest::qWait(1);
        EntryCard *found = nullptr;
        for (EntryCard *c : page.findChildren<EntryCard *>())
            if (c->row().key == page.rows().of(kind).last().key && !c->isHidden())
                found = c;
        return found;
    }

    // Adds a row with a category (and sub-channel or name) and types its amount.
    void type(InputTransaksiPage &page, RowKind kind, const QString &kategori, const QString &digits,
              const QString &sub = {}, const QString &nama = {})
    {
        page.addRow(kind);
        EntryCard *card = lastCard(page, kind);
        QVERIFY(card);
        // setCurrentIndex alone does not emit activated, which Qt sends only on user choice, so it
        // is emitted by hand; findText gives −1 for a missing item.
        const auto choose = [](QComboBox *box, const QString &item) {
            const int i = box->findText(item);
            box->setCurrentIndex(i);
            emit box->activated(i);
        };
        choose(card->kategoriBox(), kategori);
        if (!sub.isEmpty())
            choose(card->subkategoriBox(), sub);
        if (!nama.isEmpty())
            QTest::keyClicks(card->namaField(), nama);
        // Typed as key clicks so the amount goes through the field's own input handling; "4000"
        // later reads back as "4.000".
        QTest::keyClicks(card->amountField(), digits);
    }

    // Answers the leave check's dialog once it shows.
    static void answerLeaveCheck(const QString &button)
    {
        // Parented to qApp and polling every 10 ms until a visible dialog with the leave check's
        // name shows a button with this text; it clicks the button and deletes itself. Arm it
        // before the call that opens the dialog.
        auto *poll = new QTimer(qApp);
        QObject::connect(poll, &QTimer::timeout, poll, [poll, button] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->objectName() == QLatin1String(kLeaveCheckDialogName) && w->isVisible())
                    for (auto *b : w->findChildren<QPushButton *>())
                        if (b->text() == button) {
                            poll->deleteLater();
                            QTest::mouseClick(b, Qt::LeftButton);
                            return;
                        }
        });
        poll->start(10);
    }

private slots:
    void initTestCase()
    {
        if (!ServerProcess::environmentReady())
            QSKIP("LORENTA_SERVER_BIN and LORENTA_TEST_PG are unset (run scripts/test.sh)");
        QVERIFY(_dir.isValid());
        // Set before any Preferences object is used, so local copies and markers land in the
        // temporary directory.
        Preferences::setDefaultPath(_dir.filePath(u"prefs.ini"_s));
        // An empty string means the server started; otherwise it holds the reason, which becomes
        // the failure message.
        const QString why = _server.start();
        QVERIFY2(why.isEmpty(), qPrintable(why));

        _pg = std::make_unique<PgConnection>(ServerProcess::testConninfo());
        // A fresh business ID each run: "USH-SLS-", three letters, "-" and a number from 100000 to
        // 999998.
        _idUsaha = u"USH-SLS-"_s + randomLetters(3) + u"-"_s
                   + QString::number(QRandomGenerator::global()->bounded(100000, 999999));
        _userId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        _email = u"penjualan."_s + _idUsaha.toLower() + u"@example.test"_s;
        sql("insert into public.usaha (id_usaha, nama_usaha, lokasi, kunci_admin_hash)"
            " values ($1, 'Warung Uji', 'Kota Uji', $2)",
            {_idUsaha.toUtf8(), QByteArray(kTestAdminSecretHash)});
        // The user goes straight into the auth table with a bcrypt hash at cost 4, which keeps the
        // insert fast, a confirmed email, and metadata linking it to the business.
        sql("insert into auth.users (id, aud, role, email, encrypted_password, raw_user_meta_data, raw_app_meta_data,"
            " email_confirmed_at) values ($1, 'authenticated', 'authenticated', $2,"
            " extensions.crypt($3, extensions.gen_salt('bf', 4)), $4, '{\"provider\":\"email\",\"providers\":[\"email\"]}',"
            " now())",
            {_userId.toUtf8(), _email.toUtf8(), QByteArray(kPassword),
             QJsonDocument(QJsonObject{{u"nama"_s, u"Admin Uji"_s}, {u"role"_s, u"admin_usaha"_s},
                                       {u"id_usaha"_s, _idUsaha},
                                       {u"kunci_admin"_s, QString::fromLatin1(kTestAdminSecret)}})
                 .toJson(QJsonDocument::Compact)});
        // A token signed with the fixture's secret for this user; tokenClient uses it, and so does
        // the restored session.
        _userToken = ServerProcess::token(
            QJsonObject{{u"sub"_s, _userId}, {u"role"_s, u"authenticated"_s}, {u"aud"_s, u"authenticated"_s}});

        const ServerHeaders headers{{"apikey", _userToken}, {"Authorization", "Bearer " + _userToken}};
        const ServerHttpReply rest = serverHttp("GET", _server.url + u"/rest/v1/usaha?select=id_usaha"_s, {}, headers);
        // A 404 without a "code" field means the route does not exist at all; an error from the
        // interface itself carries a code.
        if (rest.status == 404 && !rest.json().toObject().contains(u"code"_s))
            QSKIP("lorenta-server has no REST interface yet");
        // The password grant is tried once here; its status decides whether the password path is
        // worth probing below.
        const ServerHttpReply auth =
            serverHttp("POST", _server.url + u"/auth/v1/token?grant_type=password"_s,
                       QJsonDocument(QJsonObject{{u"email"_s, _email}, {u"password"_s, QString::fromLatin1(kPassword)}})
                           .toJson(),
                       {{"apikey", _server.anonKey}, {"Content-Type", "application/json"}});
        // Password sign-in is tried first, and only when the grant answered 200; then the restored
        // session. The first that yields a signed-in client sets the flags; if both throw,
        // _authAvailable stays false.
        for (const bool password : {true, false}) {
            if (password && auth.status != 200)
                continue;
            _passwordSignIn = password;
            try {
                signedInClient();
                _authAvailable = true;
                break;
            } catch (const std::exception &) {
                // this way of signing in is not available yet
            }
        }
    }

    void cleanupTestCase()
    {
        // Cleans up only when initTestCase got as far as connecting and choosing an ID.
        if (_pg && !_idUsaha.isEmpty()) {
            sql("delete from public.transaksi_harian where id_usaha = $1", {_idUsaha.toUtf8()});
            sql("delete from auth.users where id = $1", {_userId.toUtf8()});
            sql("delete from public.usaha where id_usaha = $1", {_idUsaha.toUtf8()});
        }
    }

    void pageSaveAccumulatesIntoOneRowPerGroup()
    {
        REQUIRE_AUTH();
        const QString tanggal = u"2025-03-01"_s;
        // The two stored Pajak rows total −30000, and the second's padded note is carried into the
        // save; Debit gets no typed row, so it is left as it is.
        store(tanggal, u"beban_usaha"_s, u"Pajak Pengahsilan UMKM"_s, -10000);
        store(tanggal, u"beban_usaha"_s, u"Pajak Pengahsilan UMKM"_s, -20000, u"  hujan deras  "_s);
        store(tanggal, u"penjualan"_s, u"Cash"_s, 100000);
        store(tanggal, u"penjualan"_s, u"Debit"_s, 3000);

        auto db = signedInClient();
        auto page = openPage(*db, QDate::fromString(tanggal, Qt::ISODate));
        // The recap shows expenses as positive totals of the negative stored amounts: 10000 +
        // 20000 = 30000.
        QCOMPARE(page->savedRecap().penjualan, qint64(103000));
        QCOMPARE(page->savedRecap().beban, qint64(30000));

        type(*page, RowKind::Penjualan, u"Cash"_s, u"30000"_s);
        type(*page, RowKind::Penjualan, u"Cash"_s, u"20000"_s);
        type(*page, RowKind::Penjualan, u"E-Wallet"_s, u"5000"_s, u"Lainnya"_s, u" QRIS "_s);
        type(*page, RowKind::Beban, u"Pajak Pengahsilan UMKM"_s, u"20000"_s);
        // An amount of zero: no group for this category appears in the stored day.
        type(*page, RowKind::Beban, u"Makan Siang Karyawan"_s, u"0"_s);
        ToastRecorder toasts(page->window());
        awaitTask(page->simpan());

        QCOMPARE(toasts.messages, QStringList{u"Data berhasil disimpan (terakumulasi)"_s});
        // Cash 100000 + 30000 + 20000 = 150000 and Pajak −10000 − 10000… that is −30000 − 20000 =
        // −50000, each now one row; " QRIS " is stored trimmed as the name of its E-Wallet group.
        QCOMPARE(day(tanggal), (QStringList{u"beban_usaha|Pajak Pengahsilan UMKM||=-50000 x1"_s,
                                            u"penjualan|Cash||=150000 x1"_s, u"penjualan|Debit||=3000 x1"_s,
                                            u"penjualan|E-Wallet||QRIS=5000 x1"_s}));
        // Debit is left out because the save did not touch it; every rewritten group shares one
        // note, one time and one writer.
        const auto saved = sql("select distinct keterangan, created_at::text, created_by::text from public.transaksi_harian"
                               " where id_usaha = $1 and tanggal = $2 and kategori <> 'Debit'",
                               {_idUsaha.toUtf8(), tanggal.toUtf8()});
        QCOMPARE(saved.rows(), 1);   // one note, one time and one writer for the whole save
        QCOMPARE(saved.text(0, 0), u"hujan deras"_s);
        QCOMPARE(saved.text(0, 2), _userId);
        // The time is the save's own and recent, no longer the past time the seeded rows had.
        QVERIFY(QDateTime::fromString(saved.text(0, 1), Qt::ISODate).secsTo(QDateTime::currentDateTime()) < 600);

        QVERIFY(page->rows().isEmpty());
        QVERIFY(!page->isDirty());
        // Recap after the save: 103000 + 30000 + 20000 + 5000 = 158000 in sales and 30000 + 20000
        // = 50000 in expenses; the page's rows and its local copy are both emptied.
        QCOMPARE(page->savedRecap().penjualan, qint64(158000));
        QCOMPARE(page->savedRecap().beban, qint64(50000));
        quint64 seed = 0;
        QVERIFY(decodeLocalCopy(Preferences().getString(prefsKey(_idUsaha, page->tanggal()))->toUtf8(), seed).isEmpty());

        // A second save adds to the first under a time of its own.
        type(*page, RowKind::Penjualan, u"Cash"_s, u"1"_s);
        awaitTask(page->simpan());
        // Index 1 is the Cash group in the sorted list: 150000 + 1.
        QCOMPARE(day(tanggal).at(1), u"penjualan|Cash||=150001 x1"_s);
        // Only the Cash group was rewritten by the second save, so the rows written after the
        // seeded time carry two distinct times.
        QCOMPARE(sql("select count(distinct created_at) from public.transaksi_harian where id_usaha = $1 and tanggal = $2"
                     " and created_at > '2025-01-02'",
                     {_idUsaha.toUtf8(), tanggal.toUtf8()})
                     .text(0, 0),
                 u"2"_s);
    }

    void failureInsideTheSaveChangesNothing()
    {
        REQUIRE_AUTH();
        const QString tanggal = u"2025-03-02"_s;
        store(tanggal, u"penjualan"_s, u"Cash"_s, 100000);
        // Fails the insert of the second group, after the first group's rows were replaced.
        const QByteArray suffix = randomLetters(6).toLower().toUtf8();
        // Raises only for this business's Debit inserts, so the Cash group of the same save is
        // written first and must be rolled back with the rest.
        sql("create function public.test_gagal_" + suffix + "() returns trigger language plpgsql as $$ begin"
            " if new.id_usaha = '" + _idUsaha.toUtf8() + "' and new.kategori = 'Debit' then"
            " raise exception 'gagal disuntikkan'; end if; return new; end $$");
        sql("create trigger test_gagal_" + suffix + " before insert on public.transaksi_harian for each row"
            " execute function public.test_gagal_" + suffix + "()");
        // The guard drops the trigger and the function when the test leaves this scope, also when
        // a QCOMPARE fails and returns early.
        const auto dropTrigger = qScopeGuard([&] {
            sql("drop trigger test_gagal_" + suffix + " on public.transaksi_harian");
            sql("drop function public.test_gagal_" + suffix + "()");
        });

        auto db = signedInClient();
        auto page = openPage(*db, QDate::fromString(tanggal, Qt::ISODate));
        type(*page, RowKind::Penjualan, u"Cash"_s, u"10000"_s);
        type(*page, RowKind::Penjualan, u"Debit"_s, u"5000"_s);
        ToastRecorder toasts(page->window());
        awaitTask(page->simpan());

        QCOMPARE(toasts.messages.size(), 1);
        QVERIFY2(toasts.messages[0].startsWith(u"Gagal menyimpan data: "_s) && toasts.messages[0].contains(u"gagal disuntikkan"_s),
                 qPrintable(toasts.messages[0]));
        // The stored Cash row is still the seeded 100000, so the save changed nothing.
        QCOMPARE(day(tanggal), QStringList{u"penjualan|Cash||=100000 x1"_s});
        // Both typed rows stay on the page and in the local copy, and the page stays dirty, so the
        // user can save again.
        QCOMPARE(page->rows().penjualan.size(), 2);
        QVERIFY(page->isDirty());
        quint64 seed = 0;
        QCOMPARE(decodeLocalCopy(Preferences().getString(prefsKey(_idUsaha, page->tanggal()))->toUtf8(), seed)
                     .penjualan.size(),
                 2);
    }

    // Needs no sign-in: both clients send the user's token, so this test runs even when
    // REQUIRE_AUTH would skip.
    void twoSavesOfOneDayAtOnceBothCount()
    {
        const QString tanggal = u"2025-03-03"_s;
        store(tanggal, u"penjualan"_s, u"Cash"_s, 500);
        auto first = tokenClient();    // two windows, or two machines
        auto second = tokenClient();
        // All 40 calls are started before any is awaited; each has its own ID and must return
        // true.
        constexpr int rounds = 20;   // all in flight at once
        std::vector<QCoro::Task<QJsonValue>> saves;
        for (int i = 0; i < rounds; ++i) {
            saves.push_back(first->rpc(u"simpan_transaksi_harian"_s,
                                       rpcArgs(tanggal, u"Cash"_s, 1000, QUuid::createUuid().toString(QUuid::WithoutBraces))));
            saves.push_back(second->rpc(u"simpan_transaksi_harian"_s,
                                        rpcArgs(tanggal, u"Cash"_s, 1, QUuid::createUuid().toString(QUuid::WithoutBraces))));
        }
        for (auto &save : saves)
            QCOMPARE(awaitTask(std::move(save)), QJsonValue(true));
        // 500 + 20 × (1000 + 1) = 20520, stored as a single row.
        QCOMPARE(day(tanggal), QStringList{u"penjualan|Cash||="_s + QString::number(500 + rounds * 1001) + u" x1"_s});

        // The same from two database sessions at once, however the server schedules its requests.
        const QString other = u"2025-03-13"_s;
        // Each thread has its own connection; set_config with true applies only inside the
        // transaction, so the function sees the user as its caller for that call alone.
        const auto session = [&](qint64 amount) {
            PgConnection pg(ServerProcess::testConninfo());
            for (int i = 0; i < rounds; ++i) {
                pg.exec("begin");
                pg.exec("select set_config('role', 'authenticated', true), set_config('request.jwt.claims', $1, true)",
                        {QJsonDocument(QJsonObject{{u"sub"_s, _userId}, {u"role"_s, u"authenticated"_s}})
                             .toJson(QJsonDocument::Compact)});
                // Only the group array is taken from rpcArgs, so its empty ID is unused; each call
                // gets a fresh ID from gen_random_uuid.
                pg.exec("select public.simpan_transaksi_harian($1, $2, now()::timestamp, $3, gen_random_uuid())",
                        {_idUsaha.toUtf8(), other.toUtf8(),
                         QJsonDocument(rpcArgs(other, u"Cash"_s, amount, {}).value(u"p_groups"_s).toArray()).toJson()});
                pg.exec("commit");
            }
        };
        std::thread a(session, 1000), b(session, 1);
        a.join();
        b.join();
        // 20 × (1000 + 1) = 20020, again as a single row.
        QCOMPARE(day(other), QStringList{u"penjualan|Cash||="_s + QString::number(rounds * 1001) + u" x1"_s});
    }

    void retriedSaveCountsOnce()
    {
        const QString tanggal = u"2025-03-04"_s;
        auto db = tokenClient();
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        // First call with the ID stores and returns true; the repeat returns false and the day
        // still holds 7000 once.
        QCOMPARE(awaitTask(db->rpc(u"simpan_transaksi_harian"_s, rpcArgs(tanggal, u"Kredit"_s, 7000, id))), QJsonValue(true));
        QCOMPARE(awaitTask(db->rpc(u"simpan_transaksi_harian"_s, rpcArgs(tanggal, u"Kredit"_s, 7000, id))), QJsonValue(false));
        QCOMPARE(day(tanggal), QStringList{u"penjualan|Kredit||=7000 x1"_s});
    }

    // The save IDs of the saves and the status questions that went through the proxy, in order.
    static QStringList ids(const FaultProxy &proxy, const QString &path)
    {
        QStringList out;
        // The value of p_id_simpan from each recorded POST to that path, in the order they passed;
        // save requests and status questions both carry it.
        for (const auto &e : proxy.exchanges("POST", path))
            out << e.json().toObject().value(u"p_id_simpan"_s).toString();
        return out;
    }

    void saveRetriedAfterALostAnswerCountsOnce()
    {
        REQUIRE_AUTH();
        const QDate tanggal(2025, 3, 9);
        FaultProxy proxy(_server.url);
        // The proxy drops the answer to the first save request.
        proxy.add("POST", kSimpan, FaultProxy::Fault::DropAnswer);
        auto db = signedInClient(proxy.url());
        auto page = openPage(*db, tanggal);
        type(*page, RowKind::Penjualan, u"Cash"_s, u"4000"_s);
        QVERIFY(awaitTask(page->simpan()));   // Qt sent it again by itself; the backend counted it once
        QVERIFY(page->rows().isEmpty());
        QCOMPARE(day(isoDate(tanggal)), QStringList{u"penjualan|Cash||=4000 x1"_s});
        const QStringList sent = ids(proxy, kSimpan);
        // Exactly two requests reached the save path, and both carry the same ID, which is why the
        // day holds 4000 once.
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent[0], sent[1]);

        // A later save of other rows is a save of its own.
        type(*page, RowKind::Penjualan, u"Cash"_s, u"1"_s);
        QVERIFY(awaitTask(page->simpan()));
        QCOMPARE(day(isoDate(tanggal)), QStringList{u"penjualan|Cash||=4001 x1"_s});
        // The later save is a third request with an ID different from the first save's.
        QCOMPARE(ids(proxy, kSimpan).size(), 3);
        QVERIFY(ids(proxy, kSimpan)[2] != sent[0]);
    }

    // Whatever became of the request, "Simpan" leaves the amount counted exactly once: the page asks
    // the backend about a save that ended without a plain answer before it sends anything new.
    void unsettledSaveCountsOnce_data()
    {
        // Each fault covers one save request; an Answer is followed by its HTTP status. {drop,
        // answer, 429} means the first request's answer is lost and the second is answered 429
        // with a PGRST000 body.
        QTest::addColumn<QList<int>>("faults");   // FaultProxy::Fault, then the status of an Answer
        // Whether the first "Simpan" already reports the amount stored; a different April day per
        // row keeps the rows' data apart.
        QTest::addColumn<bool>("storedAtOnce");
        QTest::addColumn<int>("dag");   // the day of April the case saves
        const auto drop = int(FaultProxy::Fault::DropAnswer);
        const auto answer = int(FaultProxy::Fault::Answer);
        const auto unsent = int(FaultProxy::Fault::CloseUnsent);
        const auto hold = int(FaultProxy::Fault::Hold);
        QTest::newRow("answer lost, Qt's resend refused 429") << QList<int>{drop, answer, 429} << true << 1;
        QTest::newRow("answer lost, Qt's resend refused 401") << QList<int>{drop, answer, 401} << true << 2;
        QTest::newRow("every answer lost") << QList<int>{drop, drop, drop, drop} << true << 3;
        QTest::newRow("never reached the server") << QList<int>{unsent, unsent, unsent, unsent} << false << 4;
        QTest::newRow("held past the client's limit") << QList<int>{hold} << false << 5;
    }
    void unsettledSaveCountsOnce()
    {
        REQUIRE_AUTH();
        QFETCH(QList<int>, faults);
        QFETCH(bool, storedAtOnce);
        QFETCH(int, dag);
        const QDate tanggal(2025, 4, dag);
        FaultProxy proxy(_server.url);
        // Reads the encoded list: an Answer takes the next entry as its status, and the index
        // skips over it.
        for (qsizetype i = 0; i < faults.size(); ++i) {
            const auto fault = FaultProxy::Fault(faults[i]);
            const bool answer = fault == FaultProxy::Fault::Answer;
            proxy.add("POST", kSimpan, fault, 1, answer ? faults[i + 1] : 0,
                      answer ? QByteArray(R"({"code":"PGRST000","message":"ditolak"})") : QByteArray());
            i += answer ? 1 : 0;
        }
        // A limit of 1500 ms lets the held request run past the client's limit quickly.
        auto db = signedInClient(proxy.url(), std::chrono::milliseconds(1500));
        auto page = openPage(*db, tanggal);
        ToastRecorder toasts(page->window());
        type(*page, RowKind::Penjualan, u"Cash"_s, u"4000"_s);
        QCOMPARE(awaitTask(page->simpan()), storedAtOnce);
        // Whichever way the save ended, nothing is left frozen or pending, and the page asked
        // about the save's status exactly once.
        QVERIFY(page->frozenRows().isEmpty());   // settled: applied, or closed for good
        QVERIFY(!Preferences().getString(pendingSaveKey(_idUsaha, tanggal)));
        QCOMPARE(ids(proxy, kStatus).size(), 1);
        if (storedAtOnce) {
            QCOMPARE(toasts.messages.last(), u"Data berhasil disimpan (terakumulasi)"_s);
            QVERIFY(page->rows().isEmpty());
        } else {
            QVERIFY(toasts.messages.last().startsWith(u"Gagal menyimpan data: "_s));
            QCOMPARE(page->rows().penjualan.size(), 1);
            if (FaultProxy::Fault(faults[0]) == FaultProxy::Fault::Hold) {
                proxy.release();   // the held request arrives after all: it counts nothing
                // The proxy records status 0 until the late answer arrives; 400, together with the
                // empty day below, shows it stored nothing.
                QTRY_VERIFY_WITH_TIMEOUT(proxy.exchanges("POST", kSimpan).first().status != 0, 10000);
                QCOMPARE(proxy.exchanges("POST", kSimpan).first().status, 400);
            }
            QVERIFY(day(isoDate(tanggal)).isEmpty());
            // With the faults cleared, the next "Simpan" goes through under a new ID, and the day
            // ends with 4000 once.
            proxy.clearFaults();
            QVERIFY(awaitTask(page->simpan()));   // the user saves again: a new ID
            QVERIFY(ids(proxy, kSimpan).last() != ids(proxy, kSimpan).first());
        }
        QCOMPARE(day(isoDate(tanggal)), QStringList{u"penjualan|Cash||=4000 x1"_s});
    }

    // A save the backend cannot even be asked about stays held, its rows frozen, also after the day
    // was reopened from its local copy; the next "Simpan" settles it first and saves the rest anew.
    void unreachableSaveStaysHeld_data()
    {
        QTest::addColumn<bool>("applied");
        QTest::newRow("applied, then the server unreachable") << true;
        QTest::newRow("the server unreachable throughout") << false;
    }
    void unreachableSaveStaysHeld()
    {
        REQUIRE_AUTH();
        QFETCH(bool, applied);
        // A separate day per row; ten faults on each path outlast every resend and status question
        // of the first save.
        const QDate tanggal(2025, 3, applied ? 10 : 11);
        FaultProxy proxy(_server.url);
        // With DropAnswer the save is applied while its answer is lost; with CloseUnsent it never
        // reaches the server.
        proxy.add("POST", kSimpan, applied ? FaultProxy::Fault::DropAnswer : FaultProxy::Fault::CloseUnsent, 10);
        // Status questions fail too, so the page cannot find out whether the save was applied and
        // has to keep it held.
        proxy.add("POST", kStatus, FaultProxy::Fault::CloseUnsent, 10);
        auto db = signedInClient(proxy.url());
        {
            auto page = openPage(*db, tanggal);
            type(*page, RowKind::Penjualan, u"Cash"_s, u"4000"_s);
            QVERIFY(!awaitTask(page->simpan()));
            QCOMPARE(page->frozenRows().size(), 1);
            EntryCard *card = lastCard(*page, RowKind::Penjualan);
            QVERIFY(card && !card->isEnabled());
            QTest::keyClicks(card->amountField(), u"0"_s);   // no edit reaches a held row
            // The typed "0" did not land: the held row still reads 4.000.
            QCOMPARE(page->rows().penjualan[0].amountText, u"4.000"_s);
        }
        proxy.clearFaults();
        // Reopened from its local copy: the save is still held.
        auto page = openPage(*db, tanggal);
        QCOMPARE(page->rows().penjualan.size(), 1);
        QCOMPARE(page->frozenRows().size(), 1);
        type(*page, RowKind::Penjualan, u"Debit"_s, u"500"_s);
        // Settles the held save first, then saves the rest; in both rows the Cash group ends as
        // 4000 once.
        QVERIFY(awaitTask(page->simpan()));
        QVERIFY(page->rows().isEmpty());
        QVERIFY(page->frozenRows().isEmpty());
        QCOMPARE(day(isoDate(tanggal)), (QStringList{u"penjualan|Cash||=4000 x1"_s, u"penjualan|Debit||=500 x1"_s}));
        QVERIFY(!Preferences().getString(pendingSaveKey(_idUsaha, tanggal)));
        const QStringList asked = ids(proxy, kStatus);
        // The last status question carried the held save's ID, and the rows were then saved under
        // a new ID.
        QCOMPARE(asked.last(), ids(proxy, kSimpan).first());   // settled under the held save's ID
        QVERIFY(ids(proxy, kSimpan).last() != asked.last());   // then the rows went under a new one

        // The same amount typed again on purpose is a save of its own.
        type(*page, RowKind::Penjualan, u"Cash"_s, u"4000"_s);
        QVERIFY(awaitTask(page->simpan()));
        QCOMPARE(day(isoDate(tanggal)), (QStringList{u"penjualan|Cash||=8000 x1"_s, u"penjualan|Debit||=500 x1"_s}));
    }

    // "Simpan sekarang" while a save runs waits for it, saves what was typed since, and lets the page go
    // only when all of it stored; a plain "Simpan" meanwhile only says a save is running.
    void saveNowWaitsForTheRunningSave_data()
    {
        QTest::addColumn<bool>("reachable");
        QTest::newRow("the running save stores") << true;
        QTest::newRow("the server cannot be reached") << false;
    }
    void saveNowWaitsForTheRunningSave()
    {
        REQUIRE_AUTH();
        QFETCH(bool, reachable);
        // A separate day per row; when unreachable, both the save and the status path fail ten
        // times.
        const QDate tanggal(2025, 3, reachable ? 12 : 15);
        FaultProxy proxy(_server.url);
        if (!reachable) {
            proxy.add("POST", kSimpan, FaultProxy::Fault::CloseUnsent, 10);
            proxy.add("POST", kStatus, FaultProxy::Fault::CloseUnsent, 10);
        }
        auto db = signedInClient(proxy.url());
        auto page = openPage(*db, tanggal);
        // The recorder watches the page itself, which is shown as its own window.
        ToastRecorder toasts(page.get());
        type(*page, RowKind::Penjualan, u"Cash"_s, u"7000"_s);
        // Started but not awaited, so the checks below run while the save is in flight.
        auto running = page->simpan();
        QVERIFY(page->isSaving());
        EntryCard *held = lastCard(*page, RowKind::Penjualan);
        QVERIFY(held && !held->isEnabled());   // a typo fixed mid-save is not stored on top of it
        type(*page, RowKind::Penjualan, u"Debit"_s, u"9000"_s);
        // A plain "Simpan" during the running save returns false and only shows the "still
        // running" toast checked below.
        QVERIFY(!awaitTask(page->simpan()));
        // Armed before confirmLeaveIfDirty, so it is already polling when the dialog shows.
        answerLeaveCheck(u"Simpan sekarang"_s);
        const bool leaves = awaitTask(page->confirmLeaveIfDirty());
        QCOMPARE(awaitTask(std::move(running)), reachable);
        QVERIFY(toasts.messages.contains(u"Penyimpanan sebelumnya masih berjalan, tunggu sebentar"_s));
        // The page may only be left when both the running save and the rows typed since were
        // stored.
        QCOMPARE(leaves, reachable);
        quint64 seed = 0;
        const EntryRows copy = decodeLocalCopy(Preferences().getString(prefsKey(_idUsaha, tanggal))->toUtf8(), seed);
        if (reachable) {
            // Both amounts stored in separate groups; the page and its local copy are empty.
            QCOMPARE(day(isoDate(tanggal)), (QStringList{u"penjualan|Cash||=7000 x1"_s, u"penjualan|Debit||=9000 x1"_s}));
            QVERIFY(page->rows().isEmpty());
            QVERIFY(copy.isEmpty());
        } else {
            QVERIFY(day(isoDate(tanggal)).isEmpty());
            // Nothing stored; both rows stay on the page and in the local copy, and the page stays
            // dirty.
            QCOMPARE(page->rows().penjualan.size(), 2);   // both kept on the page and in the copy
            QCOMPARE(copy.penjualan.size(), 2);
            QVERIFY(page->isDirty());
        }
    }

    void runningSaveKeepsItsDayAndLaterRows()
    {
        REQUIRE_AUTH();
        const QDate saved(2025, 3, 5), other(2025, 3, 6);
        auto db = signedInClient();
        auto page = openPage(*db, saved);

        // Typed on the same day while the save runs: stays on the page and in the day's copy.
        type(*page, RowKind::Penjualan, u"Cash"_s, u"7000"_s);
        auto running = page->simpan();
        QVERIFY(page->isSaving());
        // Typed while the save runs; the following "Simpan" is ignored, so only the Cash row
        // belongs to the running save.
        type(*page, RowKind::Penjualan, u"Debit"_s, u"9000"_s);
        awaitTask(page->simpan());   // ignored: a save is running
        awaitTask(std::move(running));
        QCOMPARE(day(isoDate(saved)), QStringList{u"penjualan|Cash||=7000 x1"_s});
        QCOMPARE(page->rows().penjualan.size(), 1);
        // With the saved Cash row removed, the Debit row is renumbered as the first sales row.
        QCOMPARE(page->rows().penjualan[0].key, u"Penjualan #1"_s);
        QCOMPARE(page->rows().penjualan[0].amountText, u"9.000"_s);
        QVERIFY(page->isDirty());
        quint64 seed = 0;
        // The day's local copy holds only the Debit row left unsaved.
        QCOMPARE(decodeLocalCopy(Preferences().getString(prefsKey(_idUsaha, saved))->toUtf8(), seed).penjualan.size(), 1);

        // Another day chosen while the save runs: the save goes to its own day, the new day's rows stay.
        auto second = page->simpan();
        awaitTask(page->showDate(other));
        type(*page, RowKind::Beban, u"Lainnya"_s, u"600"_s, {}, u"Parkir"_s);
        awaitTask(std::move(second));
        // The first day now holds both amounts as separate groups, and the day shown holds nothing
        // stored.
        QCOMPARE(day(isoDate(saved)), (QStringList{u"penjualan|Cash||=7000 x1"_s, u"penjualan|Debit||=9000 x1"_s}));
        QVERIFY(day(isoDate(other)).isEmpty());
        QCOMPARE(page->tanggal(), other);
        QCOMPARE(page->rows().beban.size(), 1);
        QVERIFY(page->isDirty());
        // The recap belongs to the day now shown, which has nothing stored, and the saved day's
        // local copy is emptied.
        QVERIFY(page->savedRecap().groups.isEmpty());
        QVERIFY(decodeLocalCopy(Preferences().getString(prefsKey(_idUsaha, saved))->toUtf8(), seed).isEmpty());
    }

    // A name typed into "Isi nama lainnya" shows as the text it is.
    void typedNamesShowAsText()
    {
        const QString tanggal = u"2025-03-20"_s;
        // The stored name contains markup characters, and the test expects the label to show them
        // as they are.
        sql("insert into public.transaksi_harian (id_usaha, tanggal, jenis_transaksi, kategori, custom_label, jumlah,"
            " created_at) values ($1, $2, 'penjualan', 'Lainnya', '<b>Bazar</b> <img src=x>', 5000, '2025-01-01 08:00')",
            {_idUsaha.toUtf8(), tanggal.toUtf8()});
        auto db = tokenClient();
        auto page = openPage(*db, QDate::fromString(tanggal, Qt::ISODate));
        QLabel *shown = nullptr;
        for (QLabel *l : page->findChildren<QLabel *>())
            if (l->text().contains(u"<b>Bazar</b>"_s))
                shown = l;
        QVERIFY(shown);
        // A plain-text label shows the markup as characters and does not interpret it.
        QCOMPARE(shown->textFormat(), Qt::PlainText);
    }

    void lateRecapNeverFillsAnotherDay()
    {
        const QDate filled(2025, 3, 7), empty(2025, 3, 8);
        // Two hundred one-rupiah rows make the first day's load slower than that of the empty day.
        for (int i = 0; i < 200; ++i)   // a slower answer for the first day
            store(isoDate(filled), u"penjualan"_s, u"Cash"_s, 1);
        auto db = tokenClient();
        auto page = std::make_unique<InputTransaksiPage>(_idUsaha, *db);
        // Loading of the first day is started but not awaited; the second showDate runs to the end
        // first, and then the slow load finishes.
        auto slow = page->showDate(filled);
        awaitTask(page->showDate(empty));
        awaitTask(std::move(slow));
        // The late answer for the first day neither switches the page back nor fills the empty
        // day's recap.
        QCOMPARE(page->tanggal(), empty);
        QVERIFY(page->savedRecap().groups.isEmpty());
        QCOMPARE(page->savedRecap().penjualan, qint64(0));

        awaitTask(page->showDate(filled));
        // Shown on its own, the first day loads normally: 200 × 1 = 200.
        QCOMPARE(page->savedRecap().penjualan, qint64(200));
    }
};

QTEST_MAIN(TransaksiHarianSaveTest)
#include "transaksi_harian_save.moc"
