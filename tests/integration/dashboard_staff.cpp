// The staff dashboard on the local server, signed in as a staff member: the welcome, the income
// section, "Kirim Feedback", the PDF export and "Keluar".
#include "app_session.h"
#include "await_task.h"
#include "backend/backend.h"
#include "backend/secret_store.h"
#include "dashboard/dashboard_staff.h"
#include "dashboard/dashboard_staff_drawer.h"
#include "dashboard/dashboard_staff_income.h"
#include "feedbackPage.h"
#include "pages/auth_page.h"
#include "pdf_readback.h"
#include "server_fixture.h"
#include "shell/lorenta_app.h"
#include "toast_log.h"
#include "widget/drawer_parts.h"
#include "widget/pdf_share.h"
#include "widget/side_drawer.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace Qt::StringLiterals;

// init signs up a new admin and then a staff member of that business for every test, and signs the
// shared backend in as the staff member. Each test therefore sees a business with no leftovers
// from earlier tests.
class DashboardStaffTest : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<LorentaApp> _app;
    app_session::Admin _admin;
    QString _staffEmail;
    QString _staffId;
    // Collects the bytes of every PDF handed to the presenter installed in initTestCase. It is
    // cleared in init.
    QList<QByteArray> _pdfs;
    // Holds the presenter that was in place before this test class, so that cleanupTestCase can
    // put it back.
    PdfPresenter _previous;

    // Pushes a new dashboard as the only page. It does not wait for any load, which lets tests
    // look at the state before the loaders answer.
    DashboardStaff *open(Backend &db = app_session::backend())
    {
        auto *d = new DashboardStaff(db);
        _app->nav().pushAndRemoveAll(d);
        return d;
    }
    // Opened, with the business and the name loaded and the income row shown.
    DashboardStaff *loaded(Backend &db = app_session::backend())
    {
        DashboardStaff *d = open(db);
        // A void lambda lets QTRY_VERIFY return on failure while loaded() still returns the
        // dashboard.
        [&] {
            QTRY_VERIFY_WITH_TIMEOUT(d->idUsaha() && d->staffName(), 5000);
            QTRY_VERIFY_WITH_TIMEOUT(d->incomeSection()->state() != StaffIncomeSection::State::Loading, 5000);
        }();
        return d;
    }
    // The figures agree with one another. Potongan is pot_absen 50000 × absen 3 + pinjaman 100000
    // + bon_makan 20000 = 270000, hasil is 500000 − 270000 = 230000, and total_hasil is 230000 +
    // uang_servis 25000 = 255000.
    void setPay()
    {
        app_session::exec(u"update public.profiles set skor_mato = 10, nilai_per_mata = 50000, pendapatan = 500000,"
                          " pinjaman = 100000, bon_makan = 20000, bon_gudang = 0, pot_absen = 50000, absen = 3,"
                          " uang_servis = 25000, hasil = 230000, total_hasil = 255000, total_mingguan = 525000,"
                          " updated_at = '2024-06-01 08:00:00' where id = $1::uuid"_s,
                          {_staffId});
    }

private slots:
    void initTestCase()
    {
        if (!app_session::available())
            QSKIP("needs the local server (scripts/test.sh)");
        app_session::backend();
        // Records each exported PDF and reports Cancelled instead of showing a dialog. Exports can
        // then be checked byte for byte.
        _previous = setPdfPresenter([this](QWidget *, QByteArray pdf, QString, QString) -> QCoro::Task<PdfShareOutcome> {
            _pdfs.append(pdf);
            co_return PdfShareOutcome::Cancelled;   // the user closed the dialog
        });
    }
    void cleanupTestCase() { setPdfPresenter(_previous); }
    void init()
    {
        try {
            _admin = app_session::signUpAdmin(u"Warung Sari"_s, u"Ancol"_s);
        } catch (const app_session::NoAuthService &) {
            QSKIP("the local server answers no auth requests yet");
        }
        Backend &db = app_session::backend();
        // The email is built from the new business id, so every test gets a distinct staff
        // account.
        _staffEmail = u"staff-"_s + _admin.idUsaha.toLower() + u"@contoh.test"_s;
        // Signs the admin's session out before the staff account is created and signed in.
        awaitTask(db.auth().signOut());
        // The padded name is checked trimmed in headerShowsTheProfileAndBusiness.
        awaitTask(db.auth().signUp(_staffEmail, _admin.password,
                                   {{u"nama"_s, u" Sari Karyawan "_s}, {u"role"_s, u"staff"_s}, {u"id_usaha"_s, _admin.idUsaha}}));
        _staffId = awaitTask(db.auth().signInWithPassword(_staffEmail, _admin.password)).user->id;
        _pdfs.clear();
        _app = std::make_unique<LorentaApp>();
        _app->window()->resize(1100, 800);
        _app->window()->show();
    }
    void cleanup()
    {
        _app.reset();
        QTest::qWait(1);
    }

    void welcome_data()
    {
        QTest::addColumn<QVariantMap>("args");
        QTest::addColumn<QStringList>("toasts");
        // Only a real bool true shows the toast, with the given text or else the default. The
        // string "true", false and no arguments show nothing.
        QTest::newRow("the sign-in's text")
            << QVariantMap{{u"showWelcome"_s, true}, {u"welcomeText"_s, u"Selamat datang, Sari Karyawan!"_s}}
            << QStringList{u"Selamat datang, Sari Karyawan!"_s};
        QTest::newRow("no text: the default") << QVariantMap{{u"showWelcome"_s, true}}
                                              << QStringList{u"Login berhasil. Selamat datang!"_s};
        QTest::newRow("not a bool") << QVariantMap{{u"showWelcome"_s, u"true"_s}, {u"welcomeText"_s, u"Halo"_s}}
                                    << QStringList();
        QTest::newRow("false") << QVariantMap{{u"showWelcome"_s, false}, {u"welcomeText"_s, u"Halo"_s}} << QStringList();
        QTest::newRow("no arguments") << QVariantMap() << QStringList();
    }
    void welcome()
    {
        QFETCH(QVariantMap, args);
        QFETCH(QStringList, toasts);
        ToastLog log;
        auto *d = qobject_cast<DashboardStaff *>(_app->nav().pushNamedAndRemoveAll(u"/dashboard_staff"_s, args));
        QVERIFY(d);
        QTRY_VERIFY_WITH_TIMEOUT(d->idUsaha(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(log.messages, toasts, 5000);
        // A change of window size never shows it again.
        _app->window()->resize(390, 844);
        QTRY_VERIFY(d->isPhone());
        _app->window()->resize(1100, 800);
        QTest::qWait(200);
        QCOMPARE(log.messages, toasts);
    }

    void headerShowsTheProfileAndBusiness()
    {
        DashboardStaff *d = loaded();
        // The business name and location are shown in upper case. The initials WS come from the
        // two words of "Warung Sari".
        QCOMPARE(d->shownName(), u"WARUNG SARI"_s);
        QCOMPARE(*d->staffName(), u"Sari Karyawan"_s);   // trimmed
        QCOMPARE(*d->idUsaha(), _admin.idUsaha);
        QCOMPARE(*d->userEmail(), _staffEmail);
        StaffDrawer *drawer = d->openDrawer();
        QCOMPARE(drawer->header()->title(), u"WARUNG SARI"_s);
        QCOMPARE(drawer->header()->subtitle(), _staffEmail);
        QCOMPARE(drawer->header()->location(), u"ANCOL"_s);
        QCOMPARE(drawer->header()->initials(), u"WS"_s);
    }

    void incomeRow()
    {
        setPay();
        DashboardStaff *d = loaded();
        StaffIncomeSection *s = d->incomeSection();
        QCOMPARE(s->state(), StaffIncomeSection::State::Figures);
        // "Potongan" counts the three absences: Pendapatan - Potongan + Servis is the stored take-home.
        const QMap<QString, QString> tiles{{u"Pendapatan"_s, u"Rp 500.000"_s}, {u"Potongan"_s, u"Rp 270.000"_s},
                                           {u"Servis"_s, u"Rp 25.000"_s}, {u"Total Hasil"_s, u"Rp 255.000"_s}};
        QCOMPARE(s->tiles(), tiles);
        // The detail line shows the stored per-absence value of 50000, not the 270000 total from
        // the tile.
        QCOMPARE(s->lines().value(u"Potongan Absen"_s), u"Rp 50.000"_s);
        QCOMPARE(s->lines().value(u"Total Hasil"_s), u"Rp 255.000"_s);
        // The last fact is the profile's updated_at in "dd MMM yyyy HH:mm" form.
        QCOMPARE(s->facts(), (QStringList{u"Skor Mato: 10"_s, u"Nilai/Mata: Rp 50.000"_s,
                                          u"Terakhir update: 01 Jun 2024 08:00"_s}));
    }

    void noIncomeRow()
    {
        // In replica mode Postgres skips ordinary triggers, including foreign-key triggers, so the
        // profile row can be deleted as it is. The mode is set back to origin straight away.
        app_session::exec(u"set session_replication_role = replica"_s);
        app_session::exec(u"delete from public.profiles where id = $1::uuid"_s, {_staffId});
        app_session::exec(u"set session_replication_role = origin"_s);
        DashboardStaff *d = open();
        QTRY_COMPARE_WITH_TIMEOUT(d->incomeSection()->message(), u"Data pendapatan tidak ditemukan"_s, 5000);
        // Without a profile the business is never known, and the header falls back to the
        // placeholder name.
        QVERIFY(!d->idUsaha());
        QCOMPARE(d->shownName(), u"NAMA USAHA"_s);
        // The export says the same and makes no document.
        ToastLog log;
        QTest::mouseClick(d->exportButton(), Qt::LeftButton);
        QVERIFY(log.waitFor(1));
        QCOMPARE(log.messages, QStringList{u"Data pendapatan tidak ditemukan"_s});
        QVERIFY(_pdfs.isEmpty());
    }

    // A private server is used so that stopping it leaves the shared one running. The staff member
    // signs in on it, and setPay runs first so the first load shows figures.
    void failureWithTheServerStopped()
    {
        setPay();
        ServerProcess own;
        const QString why = own.start();
        QVERIFY2(why.isEmpty(), qPrintable(why));
        BackendOptions o;
        o.url = own.url;
        o.anonKey = QString::fromLatin1(own.anonKey);
        o.secretStore = std::make_shared<MemoryStore>();
        o.restoreSession = false;
        Backend db(o);
        awaitTask(db.auth().signInWithPassword(_staffEmail, _admin.password));
        DashboardStaff *d = loaded(db);
        QCOMPARE(d->incomeSection()->state(), StaffIncomeSection::State::Figures);
        own.stop();
        ToastLog log;
        QSignalSpy refreshed(d, &DashboardStaff::refreshed);
        QTest::mouseClick(d->refreshButton(), Qt::LeftButton);
        // refreshed is emitted even when every load fails.
        QTRY_COMPARE_WITH_TIMEOUT(refreshed.size(), 1, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(d->incomeSection()->state() == StaffIncomeSection::State::Message, 20000);
        QVERIFY2(d->incomeSection()->message().startsWith(u"Gagal memuat data: "_s), qPrintable(d->incomeSection()->message()));
        // The loads failed: no success message; what had loaded stays.
        QCOMPARE(log.messages, QStringList());
        QCOMPARE(d->shownName(), u"WARUNG SARI"_s);

        // "Keluar" still reaches the sign-in page.
        StaffDrawer *drawer = d->openDrawer();
        // Signing out reaches the sign-in page and clears the local user even though the server is
        // down.
        emit drawer->logoutRow()->tapped();
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<AuthPage *>(_app->nav().current()), 15000);
        QVERIFY(!db.auth().currentUser());
    }

    void refreshSaysSo()
    {
        DashboardStaff *d = loaded();
        // Changes the name and clears lokasi behind the dashboard's back, so only the refresh can
        // show the change.
        app_session::exec(u"update public.usaha set nama_usaha = 'Warung Baru', lokasi = null where id_usaha = $1"_s,
                          {_admin.idUsaha});
        ToastLog log;
        const quint64 reads = d->incomeReads();
        awaitTask(d->refreshPage());
        QVERIFY(log.waitFor(1));
        QCOMPARE(log.messages, QStringList{u"Berhasil refresh halaman"_s});
        QCOMPARE(d->shownName(), u"WARUNG BARU"_s);
        QVERIFY(!d->lokasi());
        // The income read may finish after refreshPage returns, hence the retrying check.
        QTRY_VERIFY(d->incomeReads() > reads);
    }

    void feedbackOnceTheBusinessIsKnown()
    {
        // Before the loader has answered: a message, and nothing opens.
        ToastLog log;
        DashboardStaff *d = open();
        QVERIFY(!d->idUsaha());
        // Before idUsaha is known, the feedback row only toasts and the dashboard stays current.
        emit d->openDrawer()->feedbackRow()->tapped();
        QVERIFY(log.waitFor(1));
        QCOMPARE(log.messages, QStringList{u"ID usaha belum tersedia"_s});
        QCOMPARE(_app->nav().current(), d);

        QTRY_VERIFY_WITH_TIMEOUT(d->idUsaha(), 5000);
        QTRY_VERIFY(!d->drawer());   // the first drawer has gone
        StaffDrawer *drawer = d->openDrawer();
        // QPointer lets the later checks tell a deleted drawer from one that is still closing.
        QPointer<SideDrawer> side = SideDrawer::of(drawer);
        emit drawer->feedbackRow()->tapped();
        auto *page = qobject_cast<FeedbackPage *>(_app->nav().current());
        QVERIFY(page);
        QCOMPARE(page->idUsaha(), _admin.idUsaha);
        // Depth 2 means the feedback page was pushed over the dashboard and did not replace it.
        QCOMPARE(_app->nav().depth(), 2);
        QVERIFY(!side || side->isClosing());
        QVERIFY2(!side || !side->isVisible(), "the drawer covers the feedback page");
    }

    void exportReadsBack()
    {
        setPay();
        DashboardStaff *d = loaded();
        ToastLog log;
        QSignalSpy done(d, &DashboardStaff::exportFinished);
        QTest::mouseClick(d->exportButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, 10000);
        // The dialog was cancelled: the export still says the document is ready.
        QCOMPARE(log.messages, QStringList{u"PDF siap dicetak / dibagikan"_s});
        QCOMPARE(_pdfs.size(), 1);
        const PdfReadBack back = readPdf(_pdfs.first());
        // One page of 595×842 points, which is A4.
        QCOMPARE(back.pageSizes, QList<QSize>{QSize(595, 842)});
        // simplified() folds the PDF's line breaks into single spaces before the prefix match. The
        // location shows as stored ("Ancol"), unlike the header.
        const QString text = back.pageTexts.first().simplified();
        QVERIFY2(text.startsWith(u"WARUNG SARI Laporan Pendapatan Karyawan usaha: Ancol Dicetak: "_s), qPrintable(text));
        QVERIFY2(text.contains(u"Email Karyawan: "_s + _staffEmail), qPrintable(text));
        QVERIFY2(text.contains(u"Potongan Rp 270.000"_s), qPrintable(text));
    }

    void signOutShowsSignIn()
    {
        DashboardStaff *d = loaded();
        QTest::mouseClick(d->menuButton(), Qt::LeftButton);
        QVERIFY(d->drawer());
        emit d->drawer()->logoutRow()->tapped();
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<AuthPage *>(_app->nav().current()), 5000);
        // The sign-in page replaces the whole stack.
        QCOMPARE(_app->nav().depth(), 1);
        QVERIFY(!app_session::backend().auth().currentUser());
        // A staff member's sign-out writes no activity row.
        const QJsonArray rows = app_session::query(
            u"select 1 from public.log_aktivitas where user_id = $1::uuid and aktivitas = 'Logout'"_s, {_staffId});
        QCOMPARE(rows.size(), 0);
    }
};

QTEST_MAIN(DashboardStaffTest)
#include "dashboard_staff.moc"
