// The staff dashboard's income chart on the local server: an employee sees his own take-home
// history of the period (both ends included) and nobody else's, an empty history shows
// "Tidak ada data" with Rp 0, and so does a signed-out client.
#include "app_session.h"
#include "await_task.h"
#include "backend/backend.h"
#include "dashboard/dashboard_staff_chart.h"
#include "test_business.h"

#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

QDateTime at(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0));
}

} // namespace

class DashboardStaffChartServerTest : public QObject
{
    Q_OBJECT
private:
    TestBusiness _biz;
    TestStaff _sari;   // signed in
    TestStaff _budi;   // a colleague with history of his own
    std::unique_ptr<DashboardStaffChart> _section;

    void reloadAndWait(std::optional<QDateTime> start, std::optional<QDateTime> end)
    {
        _section->reload(start, end);
        QTRY_VERIFY_WITH_TIMEOUT(!_section->loading(), 10000);
        QCOMPARE(_section->errorText(), QString());
    }

private slots:
    void initTestCase() { LORENTA_NEED_TEST_SERVER(); }
    void init()
    {
        LORENTA_SIGN_UP(_biz, TestBusiness::create(u"Warung Grafik"_s, u"Depok"_s, u"Admin Grafik"_s));
        _sari = _biz.addStaff(u"Sari"_s);
        _budi = _biz.addStaff(u"Budi"_s);
        _biz.seed(u"riwayat_total_hasil"_s, {u"user_id"_s, u"tanggal"_s, u"total_hasil"_s},
                  {{_sari.userId, u"2024-04-30"_s, u"90000"_s},
                   {_sari.userId, u"2024-05-01"_s, u"100000"_s},
                   {_sari.userId, u"2024-05-06"_s, u"-195000"_s},
                   {_sari.userId, u"2024-05-10"_s, u"250000"_s},
                   {_sari.userId, u"2024-05-11"_s, u"80000"_s},
                   {_budi.userId, u"2024-05-05"_s, u"777000"_s},
                   {_budi.userId, u"2024-06-01"_s, u"888000"_s}});
        _biz.signIn(_sari.email);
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
        _biz.signIn(_biz.admin.email);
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
