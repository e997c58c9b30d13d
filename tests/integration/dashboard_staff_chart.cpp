// The staff dashboard's income chart on the local server: an employee sees his own take-home
// history of the period (both ends included) and nobody else's, an empty history shows
// "Tidak ada data" with Rp 0, and so does a signed-out client.
#include "app_session.h"
#include "await_task.h"
#include "backend/backend.h"
#include "dashboard/dashboard_staff_chart.h"

#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

struct Staff
{
    QString email;
    QString id;
};

QDateTime at(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0));
}

} // namespace

class DashboardStaffChartServerTest : public QObject
{
    Q_OBJECT
private:
    app_session::Admin _admin;
    Staff _sari;   // signed in
    Staff _budi;   // a colleague with history of his own
    std::unique_ptr<DashboardStaffChart> _section;

    Staff signUpStaff(const QString &name)
    {
        Backend &db = app_session::backend();
        Staff s;
        s.email = name.toLower() + u"-"_s + _admin.idUsaha.toLower() + u"@contoh.test"_s;
        awaitTask(db.auth().signUp(s.email, _admin.password,
                                   {{u"nama"_s, name}, {u"role"_s, u"staff"_s}, {u"id_usaha"_s, _admin.idUsaha}}));
        s.id = app_session::query(u"select id from auth.users where email = $1"_s, {s.email}).first()[u"id"_s].toString();
        return s;
    }
    void history(const Staff &s, const QString &tanggal, qint64 total)
    {
        app_session::exec(u"insert into public.riwayat_total_hasil (user_id, id_usaha, tanggal, total_hasil)"
                          u" values ($1::uuid, $2, $3::date, $4::bigint)"_s,
                          {s.id, _admin.idUsaha, tanggal, QString::number(total)});
    }
    void signIn(const QString &email)
    {
        awaitTask(app_session::backend().auth().signInWithPassword(email, _admin.password));
    }
    void reloadAndWait(std::optional<QDateTime> start, std::optional<QDateTime> end)
    {
        _section->reload(start, end);
        QTRY_VERIFY_WITH_TIMEOUT(!_section->loading(), 10000);
        QCOMPARE(_section->errorText(), QString());
    }

private slots:
    void initTestCase()
    {
        if (!app_session::available())
            QSKIP("needs the local server (scripts/test.sh)");
        app_session::backend();
    }
    void init()
    {
        try {
            _admin = app_session::signUpAdmin(u"Warung Grafik"_s, u"Depok"_s, u"Admin Grafik"_s);
        } catch (const app_session::NoAuthService &) {
            QSKIP("the local server answers no auth requests yet");
        }
        _sari = signUpStaff(u"Sari"_s);
        _budi = signUpStaff(u"Budi"_s);
        history(_sari, u"2024-04-30"_s, 90000);
        history(_sari, u"2024-05-01"_s, 100000);
        history(_sari, u"2024-05-06"_s, -195000);
        history(_sari, u"2024-05-10"_s, 250000);
        history(_sari, u"2024-05-11"_s, 80000);
        history(_budi, u"2024-05-05"_s, 777000);
        history(_budi, u"2024-06-01"_s, 888000);
        signIn(_sari.email);
        _section = std::make_unique<DashboardStaffChart>(app_session::backend());
        _section->resize(1100, 500);
        _section->show();
    }
    void cleanup()
    {
        _section.reset();
        QTest::qWait(1);
    }

    void thePeriodIncludesBothEnds()
    {
        reloadAndWait(at(2024, 5, 1), at(2024, 5, 10));
        QCOMPARE(_section->series().days, (QStringList{u"2024-05-01"_s, u"2024-05-06"_s, u"2024-05-10"_s}));
        QCOMPARE(_section->series().values, (QList<double>{100000, -195000, 250000}));
        QCOMPARE(_section->latestText(), u"Rp 250.000"_s);
        QVERIFY(!_section->showsNoData());
    }

    void anotherEmployeesRowsNeverShow()
    {
        reloadAndWait({}, {});
        QCOMPARE(_section->series().days,
                 (QStringList{u"2024-04-30"_s, u"2024-05-01"_s, u"2024-05-06"_s, u"2024-05-10"_s, u"2024-05-11"_s}));
        QCOMPARE(_section->latestText(), u"Rp 80.000"_s);
        // A period holding only the colleague's days is empty.
        reloadAndWait(at(2024, 6, 1), at(2024, 6, 30));
        QVERIFY(_section->showsNoData());
        QCOMPARE(_section->latestText(), u"Rp 0"_s);
    }

    void noHistoryShowsNoData()
    {
        // The admin's own take-home never changed: he has no history (and reads his own only).
        signIn(_admin.email);
        reloadAndWait({}, {});
        QVERIFY(_section->showsNoData());
        QCOMPARE(_section->latestText(), u"Rp 0"_s);
        QVERIFY(_section->series().days.isEmpty());
    }

    void nobodySignedIn()
    {
        awaitTask(app_session::backend().auth().signOut());
        reloadAndWait(at(2024, 5, 1), at(2024, 5, 31));
        QVERIFY(_section->showsNoData());
        QCOMPARE(_section->latestText(), u"Rp 0"_s);
    }
};

QTEST_MAIN(DashboardStaffChartServerTest)
#include "dashboard_staff_chart.moc"
