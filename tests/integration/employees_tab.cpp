// The "Mato Karyawan" tab and the pay dialog on the local server: whose profiles are listed, the
// value of one mato of the current period, and what a save writes (or refuses).
#include "app_session.h"
#include "await_task.h"
#include "backend/backend.h"
#include "fault_proxy.h"
#include "dashboard/dashboard_usaha.h"
#include "dashboard/employee_detail_dialog.h"
#include "dashboard/employees_tab.h"
#include "shell/lorenta_app.h"
#include "test_business.h"
#include "ui_probe.h"
#include "widget/pop_notifier.h"
#include "test_clock.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

// Test class for the employees tab and the pay dialog. Each test starts with two businesses, the
// second signed in, plus a staff member of that second business.
class EmployeesTabTest : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<LorentaApp> _app;
    app_session::Admin _other;   // another business, with its own admin
    TestBusiness _biz;   // signed in
    // Profile ID of the staff member added in init.
    QString _staffId;
    std::unique_ptr<NoticeLog> _log;

    // ISO date a number of days from the held clock's today; day(-5) is five days before it.
    static QString day(int offset) { return app_clock::today().addDays(offset).toString(Qt::ISODate); }
    // Inserts a pay period for the signed-in business. createdAt sets which of several periods
    // counts as the newer one.
    void period(int from, int to, qint64 value, const QString &createdAt)
    {
        app_session::exec(u"insert into public.income_per_mato (id_usaha, tanggal_awal, tanggal_akhir, income_per_mato,"
                          u" created_at) values ($1, $2::date, $3::date, $4::bigint, $5::timestamp)"_s,
                          {_biz.admin.idUsaha, day(from), day(to), QString::number(value), createdAt});
    }
    // The whole stored profile row, read directly rather than through the app.
    QJsonObject profile(const QString &id) const
    {
        return app_session::query(u"select * from public.profiles where id = $1::uuid"_s, {id}).first().toObject();
    }
    // Opens a dashboard with the given ID and selects tab 2, then waits up to 5 s for the list to
    // finish loading. A failed cast leaves t null and fails the wait. The lambda lets the QTRY
    // macro return, as in the other test file.
    EmployeesTab *tab(const QString &openedWith)
    {
        auto *d = new Dashboardusaha(openedWith, u"Warung"_s, app_session::backend());
        _app->nav().pushAndRemoveAll(d);
        d->setSelectedIndex(2);
        auto *t = qobject_cast<EmployeesTab *>(d->tabContent());
        [&] { QTRY_VERIFY_WITH_TIMEOUT(t && !t->isLoading(), 5000); }();
        return t;
    }
    // Builds the pay dialog from the stored profile, parented to the current page and deleted when
    // it closes. It waits until the value lookup is no longer Pending. Passing db routes the
    // dialog's calls through another client, such as the fault proxy's.
    EmployeeDetailDialog *dialogFor(const QString &id, Backend *db = nullptr)
    {
        auto *d = new EmployeeDetailDialog(db ? *db : app_session::backend(), employeeData(profile(id)), false,
                                           _app->nav().current());
        d->setAttribute(Qt::WA_DeleteOnClose);
        d->show();
        [&] { QTRY_VERIFY_WITH_TIMEOUT(d->lookup() != EmployeeDetailDialog::Lookup::Pending, 5000); }();
        return d;
    }
    // Clears the field and types the text key by key, so the dialog reacts as it would to a user.
    // Empty text leaves the field blank.
    void type(EmployeeDetailDialog *d, const QString &column, const QString &text)
    {
        QLineEdit *f = d->field(column);
        f->selectAll();
        f->del();
        QTest::keyClicks(f, text);
    }

private slots:
    void initTestCase()
    {
        test_clock::hold();
        LORENTA_NEED_TEST_SERVER();
    }
    void init()
    {
        TestBusiness other;
        // The other business is signed up first, so the later sign-up of _biz is the one left
        // signed in.
        LORENTA_SIGN_UP(other, TestBusiness::create(u"Kedai Lain"_s, u"Bogor"_s, u"Admin Lain"_s));
        _other = other.admin;
        LORENTA_SIGN_UP(_biz, TestBusiness::create(u"Warung Makan"_s, u"Ancol"_s, u"Admin Warung"_s));
        // A staff member of the admin's business, signed up as the registration does.
        _staffId = _biz.addStaff(u"Sari Staff"_s, u"staff-"_s + _biz.admin.idUsaha.toLower() + u"@contoh.test"_s).userId;
        _app = shownApp();
        _log = std::make_unique<NoticeLog>();
    }
    void cleanup()
    {
        _log.reset();
        _app.reset();
        QTest::qWait(1);
    }

    void listsTheAdminsOwnBusiness()
    {
        // Opened with the other business's ID: the list is still the signed-in admin's.
        EmployeesTab *t = tab(_other.idUsaha);
        // Both the admin and the staff member are listed; the other business's admin is not.
        QCOMPARE(t->errorText(), QString());
        QStringList names = t->shownNames();
        names.sort();
        QCOMPARE(names, (QStringList{u"Admin Warung"_s, u"Sari Staff"_s}));
    }

    // Each period is from, to (days from today) and value. In "two overlapping" the second row is
    // created a day later, so its 1000 wins even though the first period's range is narrower. "no
    // period" ended ten days ago, so the value is 0.
    void valuePerMato_data()
    {
        QTest::addColumn<QList<QList<qint64>>>("periods");   // from, to (days from today), value
        QTest::addColumn<qint64>("expected");
        QTest::newRow("no period") << QList<QList<qint64>>{{-30, -10, 900}} << qint64(0);
        QTest::newRow("one period") << QList<QList<qint64>>{{-5, 5, 3000}} << qint64(3000);
        QTest::newRow("two overlapping: the newer") << QList<QList<qint64>>{{-3, 3, 2000}, {-10, 10, 1000}} << qint64(1000);
        QTest::newRow("its last day is today") << QList<QList<qint64>>{{-7, 0, 4000}} << qint64(4000);
    }
    void valuePerMato()
    {
        QFETCH(QList<QList<qint64>>, periods);
        QFETCH(qint64, expected);
        // Creation times differ by one day per period; the single-digit day in the format holds up
        // to nine periods.
        for (int i = 0; i < periods.size(); ++i)   // each saved later than the one before
            period(int(periods[i][0]), int(periods[i][1]), periods[i][2], u"2025-01-0%1 10:00"_s.arg(i + 1));
        // The plain lookup and the dialog must agree on the same value.
        QCOMPARE(awaitTask(getIncomePerMatoValue(app_session::backend())), expected);
        EmployeeDetailDialog *d = dialogFor(_staffId);
        QCOMPARE(d->lookup(), EmployeeDetailDialog::Lookup::Ready);
        QCOMPARE(d->nilaiPerMata(), expected);
    }

    // 10 mato at 5000 gives pendapatan 50000. The stored total_mingguan (75000) and total_hasil
    // (-195000) each sit the uang_servis (25000) above pendapatan and hasil. The blank bon_gudang
    // is stored as 0, and jabatan is trimmed.
    void saveWritesTheBreakdown()
    {
        period(-5, 5, 5000, u"2025-01-01 10:00"_s);
        EmployeesTab *t = tab(_biz.admin.idUsaha);
        QPushButton *detail = nullptr;
        for (QPushButton *b : t->detailButtons())
            if (b->property("row").toJsonObject().value(u"id"_s).toString() == _staffId)
                detail = b;
        QVERIFY(detail);
        QTest::mouseClick(detail, Qt::LeftButton);
        EmployeeDetailDialog *d = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((d = _app->window()->findChild<EmployeeDetailDialog *>()), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(d->lookup(), EmployeeDetailDialog::Lookup::Ready, 5000);
        d->startEditing();
        type(d, u"jabatan"_s, u" Koki "_s);
        type(d, u"skor_mato"_s, u"10"_s);
        type(d, u"pinjaman"_s, u"100000"_s);
        type(d, u"bon_makan"_s, u"20000"_s);
        type(d, u"bon_gudang"_s, QString());
        type(d, u"absen"_s, u"3"_s);
        type(d, u"pot_absen"_s, u"50000"_s);
        type(d, u"uang_servis"_s, u"25000"_s);
        // The dialog already shows the total before saving, with dots as thousands separators.
        QCOMPARE(d->shown(u"Total Hasil Bersih"_s), u"-Rp 195.000"_s);
        QPointer<EmployeeDetailDialog> gone(d);
        QTest::mouseClick(d->actionButton(), Qt::LeftButton);
        // The dialog may be deleted or only hidden after the save; either passes.
        QTRY_VERIFY_WITH_TIMEOUT(gone.isNull() || !gone->isVisible(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(_log->notices, QStringList{u"Berhasil|Data karyawan sudah diperbarui."_s}, 5000);

        const QJsonObject p = profile(_staffId);
        const QStringList cols{u"skor_mato"_s, u"nilai_per_mata"_s, u"pendapatan"_s, u"pinjaman"_s, u"bon_makan"_s,
                               u"bon_gudang"_s, u"pot_absen"_s, u"absen"_s, u"uang_servis"_s, u"total_mingguan"_s,
                               u"hasil"_s, u"total_hasil"_s};
        QList<qint64> got;
        for (const QString &c : cols)
            got << p.value(c).toInteger();
        QCOMPARE(got, (QList<qint64>{10, 5000, 50000, 100000, 20000, 0, 50000, 3, 25000, 75000, -220000, -195000}));
        QCOMPARE(p.value(u"jabatan"_s).toString(), u"Koki"_s);
        QVERIFY(!p.value(u"updated_at"_s).isNull());
        const QJsonArray history = app_session::query(
            u"select total_hasil from public.riwayat_total_hasil where user_id = $1::uuid"_s, {_staffId});
        // The save adds exactly one history row, holding the new total.
        QCOMPARE(history.size(), 1);
        QCOMPARE(history.first()[u"total_hasil"_s].toInteger(), qint64(-195000));

        // The tab read the list again: the card shows the new take-home.
        auto *again = qobject_cast<EmployeesTab *>(qobject_cast<Dashboardusaha *>(_app->nav().current())->tabContent());
        QTRY_VERIFY_WITH_TIMEOUT(again && !again->isLoading(), 5000);
        bool seen = false;
        for (QPushButton *b : again->detailButtons())
            if (b->property("row").toJsonObject().value(u"id"_s).toString() == _staffId)
                seen = b->parentWidget()->findChildren<QWidget *>().size() > 0
                       && b->property("row").toJsonObject().value(u"total_hasil"_s).toInteger() == -195000;
        QVERIFY(seen);
    }

    void theAdminsOwnRowSaves()
    {
        // A bare page is pushed on top, so the dialog's parent is not the dashboard. Saving the
        // admin's own row then stores the score and shows no notice.
        _app->nav().push(new QWidget);
        EmployeeDetailDialog *d = dialogFor(_biz.admin.userId);
        d->startEditing();
        type(d, u"skor_mato"_s, u"4"_s);
        QPointer<EmployeeDetailDialog> gone(d);
        awaitTask(d->save());
        QVERIFY(gone.isNull() || !gone->isVisible());
        QCOMPARE(_log->notices, QStringList());
        QCOMPARE(profile(_biz.admin.userId).value(u"skor_mato"_s).toInteger(), qint64(4));
    }

    // A save held past the client's limit, then a second one: the first, arriving last, is refused
    // instead of putting its older pay over the newer.
    void lateSaveNeverOverwritesNewerPay()
    {
        // Holds every PATCH to profiles at the proxy. The client gives up after 1500 ms, so the
        // first save times out while its request is still held.
        FaultProxy proxy(qEnvironmentVariable("LORENTA_TEST_URL"));
        proxy.add("PATCH", u"/rest/v1/profiles"_s, FaultProxy::Fault::Hold);
        const auto db = proxy.signedInClient(qEnvironmentVariable("LORENTA_TEST_ANON_KEY"), _biz.admin.email,
                                             _biz.admin.password, std::chrono::milliseconds(1500));
        _app->nav().push(new QWidget);
        EmployeeDetailDialog *d = dialogFor(_staffId, db.get());
        d->startEditing();
        type(d, u"skor_mato"_s, u"7"_s);
        awaitTask(d->save());
        QTRY_COMPARE(_log->notices.size(), 1);   // its time limit
        type(d, u"skor_mato"_s, u"9"_s);
        QPointer<EmployeeDetailDialog> gone(d);
        // The second save gets through and closes the dialog before the held first one is let go.
        awaitTask(d->save());
        QVERIFY(gone.isNull() || !gone->isVisible());
        proxy.release();
        QTRY_VERIFY_WITH_TIMEOUT(proxy.exchanges("PATCH", u"/rest/v1/profiles"_s).first().status != 0, 10000);
        // The late first update answers with an empty array, so it changed no row and the stored
        // score stays 9.
        QCOMPARE(proxy.exchanges("PATCH", u"/rest/v1/profiles"_s).first().answer, QByteArray("[]"));
        QCOMPARE(profile(_staffId).value(u"skor_mato"_s).toInteger(), qint64(9));
    }

    // Pay saved from another device after the dialog read it: the save says so and shows what is
    // stored; only a save from there on stores.
    void anotherDevicesPayIsShownNotOverwritten()
    {
        _app->nav().push(new QWidget);
        EmployeeDetailDialog *d = dialogFor(_staffId);
        // Stands in for a save from another device after the dialog read the row, with a new
        // updated_at.
        app_session::exec(u"update public.profiles set skor_mato = 5, updated_at = now() where id = $1::uuid"_s, {_staffId});
        d->startEditing();
        type(d, u"skor_mato"_s, u"8"_s);
        awaitTask(d->save());
        QTRY_COMPARE(_log->notices.size(), 1);
        QCOMPARE(_log->notices.first(), u"Gagal update|Tidak dapat menyimpan: data karyawan sudah diubah di perangkat lain, "
                                         u"data terbaru dimuat"_s);
        QCOMPARE(profile(_staffId).value(u"skor_mato"_s).toInteger(), qint64(5));
        // The refused save leaves the dialog open in edit mode with the stored 5 loaded. A save
        // from there stores 8.
        QVERIFY(d->isVisible() && d->isEditing());
        QCOMPARE(d->field(u"skor_mato"_s)->text(), u"5"_s);
        type(d, u"skor_mato"_s, u"8"_s);
        awaitTask(d->save());
        QCOMPARE(profile(_staffId).value(u"skor_mato"_s).toInteger(), qint64(8));
    }

    // A profile of the other business: the save is refused, the dialog stays open for editing, and
    // the stored score stays 0.
    void anotherBusinessesRowIsRefused()
    {
        _app->nav().push(new QWidget);
        EmployeeDetailDialog *d = dialogFor(_other.userId);
        d->startEditing();
        type(d, u"skor_mato"_s, u"77"_s);
        awaitTask(d->save());
        QTRY_COMPARE(_log->notices.size(), 1);
        QVERIFY2(_log->notices.first().startsWith(u"Gagal update|Tidak dapat menyimpan: "_s), qPrintable(_log->notices.first()));
        QVERIFY(d->isVisible() && d->isEditing());
        QCOMPARE(profile(_other.userId).value(u"skor_mato"_s).toInteger(), qint64(0));
    }
};

// QTEST_MAIN creates the application and runs each private slot; the .moc include is needed for
// the Q_OBJECT class in this file.
QTEST_MAIN(EmployeesTabTest)
#include "employees_tab.moc"
