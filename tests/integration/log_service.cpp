// The activity-log writer against the local server: the row it writes, and that it never fails.
#include "app_session.h"
#include "await_task.h"
#include "backend/backend.h"
#include "fault_proxy.h"
#include "service/log_service.h"
#include "test_clock.h"

#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

#include <cstring>
#include <new>

using namespace Qt::StringLiterals;

class LogServiceTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        test_clock::hold();
        if (!app_session::available())
            QSKIP("needs the local server (scripts/test.sh)");
    }

    void writesTheSignedInUsersRow()
    {
        app_session::Admin admin;
        try {
            admin = app_session::signUpAdmin(u"Warung Log"_s, u"Ancol"_s, u"Sari"_s);
        } catch (const app_session::NoAuthService &) {
            QSKIP("the local server answers no auth requests yet");
        }
        LogService log(app_session::backend());
        const QDateTime before = app_clock::now().addSecs(-1);
        awaitTask(log.addLog(u"Simpan"_s, u"Detail uji"_s, u"Uji"_s));
        const QJsonArray rows = app_session::query(
            u"select user_id::text, nama, role, id_usaha, aktivitas, halaman, detail, waktu::text as waktu "
            "from public.log_aktivitas where user_id = $1::uuid"_s,
            {admin.userId});
        QCOMPARE(rows.size(), 1);
        const QJsonObject r = rows.first().toObject();
        QCOMPARE(r.value(u"user_id"_s).toString(), admin.userId);
        QCOMPARE(r.value(u"nama"_s).toString(), u"Sari"_s);
        QCOMPARE(r.value(u"role"_s).toString(), u"admin_usaha"_s);
        QCOMPARE(r.value(u"id_usaha"_s).toString(), admin.idUsaha);
        QCOMPARE(r.value(u"aktivitas"_s).toString(), u"Simpan"_s);
        QCOMPARE(r.value(u"halaman"_s).toString(), u"Uji"_s);
        QCOMPARE(r.value(u"detail"_s).toString(), u"Detail uji"_s);
        // Local time without an offset, as written.
        const QDateTime waktu = QDateTime::fromString(r.value(u"waktu"_s).toString().replace(u' ', u'T'), Qt::ISODateWithMs);
        QVERIFY2(waktu >= before && waktu <= app_clock::now().addSecs(1), qPrintable(r.value(u"waktu"_s).toString()));
    }

    // The insert's answer lost: Qt sends it again by itself, and the log still holds one row.
    void lostAnswerWritesOneRow()
    {
        const app_session::Admin admin = app_session::signUpAdmin(u"Warung Ulang"_s, u"Ancol"_s, u"Tia"_s);
        FaultProxy proxy(qEnvironmentVariable("LORENTA_TEST_URL"));
        proxy.add("POST", u"/rest/v1/log_aktivitas"_s, FaultProxy::Fault::DropAnswer);
        const auto db = proxy.signedInClient(qEnvironmentVariable("LORENTA_TEST_ANON_KEY"), admin.email, admin.password);
        LogService log(*db);
        awaitTask(log.addLog(u"Simpan"_s, u"Sekali"_s, u"Uji"_s));
        QCOMPARE(proxy.exchanges("POST", u"/rest/v1/log_aktivitas"_s).size(), 2);
        QCOMPARE(app_session::query(u"select 1 from public.log_aktivitas where user_id = $1::uuid"_s, {admin.userId}).size(),
                 1);
    }

    // A page that owns the writer may close while the row is on its way: the write must not
    // touch the writer again. Its memory is scribbled over so a late read fails at once.
    void writerGoneDuringTheWrite()
    {
        app_session::Admin admin;
        try {
            admin = app_session::signUpAdmin(u"Warung Tutup"_s, u"Ancol"_s, u"Tono"_s);
        } catch (const app_session::NoAuthService &) {
            QSKIP("the local server answers no auth requests yet");
        }
        alignas(LogService) std::byte place[sizeof(LogService)];
        auto *log = new (place) LogService(app_session::backend());
        QCoro::Task<> writing = log->addLog(u"Tutup"_s, u"Halaman ditutup"_s, u"Uji"_s);
        log->~LogService();
        std::memset(place, 0xA5, sizeof place);
        const auto written = [&] {
            return !app_session::query(u"select 1 from public.log_aktivitas where user_id = $1::uuid"_s, {admin.userId})
                        .isEmpty();
        };
        QVERIFY2(QTest::qWaitFor(written, 10000), "the row of a closed page's write never arrived");
    }

    void emptyNameAndRoleBecomeDash()
    {
        app_session::Admin admin;
        try {
            admin = app_session::signUpAdmin(u"Warung Kosong"_s, u"Depok"_s);
        } catch (const app_session::NoAuthService &) {
            QSKIP("the local server answers no auth requests yet");
        }
        // Clear the profile's name and role behind the application's back.
        app_session::exec(u"set session_replication_role = replica"_s);   // no guard triggers here
        app_session::exec(u"update public.profiles set nama = null, role = null where id = $1::uuid"_s, {admin.userId});
        app_session::exec(u"set session_replication_role = origin"_s);
        LogService log(app_session::backend());
        awaitTask(log.addLog(u"A"_s, u"B"_s, u"C"_s));
        const QJsonArray rows = app_session::query(
            u"select nama, role, id_usaha from public.log_aktivitas where user_id = $1::uuid"_s, {admin.userId});
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first()[u"nama"_s].toString(), u"-"_s);
        QCOMPARE(rows.first()[u"role"_s].toString(), u"-"_s);
    }

    void failuresNeverReachTheCaller()
    {
        Backend &db = app_session::backend();
        awaitTask(db.auth().signOut());
        const int before = app_session::query(u"select id from public.log_aktivitas"_s).size();
        LogService log(db);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^❌ Gagal menambahkan log: User belum login$"_s));
        awaitTask(log.addLog(u"X"_s, u"Y"_s, u"Z"_s));   // nobody signed in: returns normally
        QCOMPARE(app_session::query(u"select id from public.log_aktivitas"_s).size(), before);
    }

    void consoleLinesHideSecrets_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("mustNotContain");
        QTest::newRow("jwt") << u"bad token eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjM0NTY3ODkwIn0.c2lnbmF0dXJlLXBhcnQ"_s
                             << u"eyJhbGciOiJIUzI1NiJ9"_s;
        QTest::newRow("bearer") << u"header Authorization: Bearer abcdef123456"_s << u"abcdef123456"_s;
        QTest::newRow("password field") << u"{\"email\":\"a@b.c\",\"password\":\"hunter22\"}"_s << u"hunter22"_s;
        QTest::newRow("refresh token") << u"refresh_token=r3fr3sh&x=1"_s << u"r3fr3sh"_s;
    }
    void consoleLinesHideSecrets()
    {
        QFETCH(QString, text);
        QFETCH(QString, mustNotContain);
        QVERIFY(!redactSecrets(text).contains(mustNotContain));
        QCOMPARE(redactSecrets(u"Data profil tidak ditemukan"_s), u"Data profil tidak ditemukan"_s);
    }
};

QTEST_GUILESS_MAIN(LogServiceTest)
#include "log_service.moc"
