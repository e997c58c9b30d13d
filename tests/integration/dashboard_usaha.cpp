// The business admin's dashboard on the local server: its name and location, the edit dialog,
// its drawer, refresh and sign-out.
#include "app_session.h"
#include "await_task.h"
#include "backend/backend.h"
#include "backend/secret_store.h"
#include "dashboard/dashboard_drawer.h"
#include "dashboard/dashboard_usaha.h"
#include "dashboard/laporan_hub.h"
#include "feedbackPage.h"
#include "input_bahan_pokok_page.h"
#include "input_income_mato.h"
#include "input_laba_bersih_page.h"
#include "input_pbp.h"
#include "input_transaksi_page.h"
#include "log_page.h"
#include "pages/auth_page.h"
#include "pages/laporan_transaksi_page.h"
#include "pages/settings_page.h"
#include "server_fixture.h"
#include "shell/lorenta_app.h"
#include "test_business.h"
#include "ui_probe.h"
#include "widget/drawer_parts.h"
#include "widget/pop_notifier.h"
#include "widget/save_button.h"
#include "widget/side_drawer.h"
#include "widget/usaha_edit_dialog.h"
#include "test_clock.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace Qt::StringLiterals;

// Test class for the business dashboard. Each test gets a freshly signed-up business, a shown app
// and an empty notice log from init(), and cleanup() drops them again, so no test sees another's
// pages or notices.
class DashboardUsahaTest : public QObject
{
    Q_OBJECT
private:
    // The shown app. Its navigator holds the dashboard and every page the tests open from it.
    std::unique_ptr<LorentaApp> _app;
    // The business signed up for the current test; its admin is the one signed in unless a test
    // replaces it.
    TestBusiness _biz;
    // Collects each notice shown, as its title and message joined by a bar, so tests compare exact
    // lists.
    std::unique_ptr<NoticeLog> _log;

    // Builds a dashboard with the given ID and name and makes it the only page, since
    // pushAndRemoveAll clears the stack. It returns at once, before the stored name arrives. The
    // backend defaults to the session's; the stopped-server test passes its own.
    Dashboardusaha *openDashboard(const QString &id, const QString &nama, Backend &db = app_session::backend())
    {
        auto *d = new Dashboardusaha(id, nama, db);
        _app->nav().pushAndRemoveAll(d);
        return d;
    }
    // Opens the signed-in admin's dashboard and waits up to 5 s until its stored name has loaded.
    // The QTRY macro sits in a lambda because on failure it returns with no value, which a
    // function returning a pointer cannot do; the failure is still recorded by QTest.
    Dashboardusaha *loaded(const QString &nama = u"Diberikan"_s)
    {
        Dashboardusaha *d = openDashboard(_biz.admin.idUsaha, nama);
        [&] { QTRY_VERIFY_WITH_TIMEOUT(d->nameLoaded(), 5000); }();
        return d;
    }
    // A drawer in sight over the window, closing or not.
    bool shownDrawer() const
    {
        // Searches every SideDrawer under the window, not only the current page's, so a drawer
        // left over a newly pushed page is caught.
        for (SideDrawer *s : _app->window()->findChildren<SideDrawer *>())
            if (s->isVisible())
                return true;
        return false;
    }
    QJsonObject usaha(const QString &id) const
    {
        // Reads the stored row straight from the database, so tests check what was written rather
        // than what the dashboard shows.
        return app_session::query(u"select nama_usaha, lokasi from public.usaha where id_usaha = $1"_s, {id}).first().toObject();
    }
    void dropProfile()
    {
        // In PostgreSQL, session_replication_role = replica turns triggers off for the session, so
        // the profile row goes without trigger actions. Setting it back to origin turns them on
        // again for later statements.
        app_session::exec(u"set session_replication_role = replica"_s);
        app_session::exec(u"delete from public.profiles where id = $1::uuid"_s, {_biz.admin.userId});
        app_session::exec(u"set session_replication_role = origin"_s);
    }
    QPointer<UsahaEditDialog> editWith(Dashboardusaha *d, const QString &nama, const QString &lokasi)
    {
        // Opens the edit dialog, fills both fields and clicks save without waiting for the result.
        // The QPointer lets callers tell a dialog closed and deleted after a good save from one
        // still shown.
        d->showEditNamausahaDialog();
        QPointer<UsahaEditDialog> dialog = d->editDialog();
        dialog->namaField()->setText(nama);
        dialog->lokasiField()->setText(lokasi);
        QTest::mouseClick(dialog->saveButton()->button(), Qt::LeftButton);
        return dialog;
    }

private slots:
    void initTestCase()
    {
        test_clock::hold();
        LORENTA_NEED_TEST_SERVER();
    }
    void init()
    {
        // Each test starts from this business, so the titles below expect "WARUNG MAKAN SEDERHANA"
        // and "ANCOL", both upper-cased.
        LORENTA_SIGN_UP(_biz, TestBusiness::create(u"Warung Makan Sederhana"_s, u"Ancol"_s));
        _app = shownApp();
        _log = std::make_unique<NoticeLog>();
    }
    void cleanup()
    {
        // The log goes before the app. qWait then processes pending events and deferred deletions
        // before the next test's init.
        _log.reset();
        _app.reset();
        QTest::qWait(1);
    }

    // The name passed in shows, upper-cased, right away, with "—" for the unknown location. The
    // stored row then replaces both. The initials here are W and S, the first letters of the first
    // and last word of the stored name.
    void titleShowsTheGivenNameThenTheStoredOne()
    {
        Dashboardusaha *d = openDashboard(_biz.admin.idUsaha, u"Nama Dari Masuk"_s);
        QCOMPARE(d->titleText(), u"NAMA DARI MASUK"_s);
        QCOMPARE(d->shownLocation(), u"—"_s);
        QTRY_COMPARE_WITH_TIMEOUT(d->titleText(), u"WARUNG MAKAN SEDERHANA"_s, 5000);
        QCOMPARE(d->shownLocation(), u"ANCOL"_s);
        DashboardDrawer *drawer = d->openDrawer();
        QCOMPARE(drawer->header()->title(), u"WARUNG MAKAN SEDERHANA"_s);
        QCOMPARE(drawer->header()->subtitle(), _biz.admin.email);
        QCOMPARE(drawer->header()->accountText(), u"Akun aktif – akses admin"_s);
        QCOMPARE(drawer->header()->initials(), u"WS"_s);
    }

    // A name of two spaces shows as empty, and so do the initials; a null location shows as "—" in
    // both the page and the drawer header.
    void storedBlanksShowAsSuch()
    {
        // No location: "—"; a stored empty name: an empty title and an empty disc.
        app_session::exec(u"update public.usaha set nama_usaha = '  ', lokasi = null where id_usaha = $1"_s, {_biz.admin.idUsaha});
        Dashboardusaha *d = loaded();
        QCOMPARE(d->shownLocation(), u"—"_s);
        QCOMPARE(d->titleText(), QString());
        DashboardDrawer *drawer = d->openDrawer();
        QCOMPARE(drawer->header()->location(), u"—"_s);
        QCOMPARE(drawer->header()->initials(), QString());
    }

    // A name made only of spaces counts as empty even with a location given. The dialog stays open
    // and not saving, and the stored name is unchanged.
    void blankNameWarnsAndWritesNothing()
    {
        Dashboardusaha *d = loaded();
        QPointer<UsahaEditDialog> dialog = editWith(d, u"   "_s, u"Depok"_s);
        QTRY_COMPARE(_log->notices, QStringList{u"Form belum lengkap|Nama usaha dan lokasi tidak boleh kosong."_s});
        QVERIFY(dialog && dialog->isVisible());
        QVERIFY(!dialog->isSaving());
        QCOMPARE(usaha(_biz.admin.idUsaha)[u"nama_usaha"_s].toString(), _biz.admin.namaUsaha);
    }

    // The drawer is opened before the edit so the test can see that it follows the new name too.
    // Both fields are trimmed; the location is upper-cased only on screen.
    void saveUpdatesTitleDrawerAndNotice()
    {
        Dashboardusaha *d = loaded();
        DashboardDrawer *drawer = d->openDrawer();
        QPointer<UsahaEditDialog> dialog = editWith(d, u"  Warung Baru "_s, u" depok "_s);
        QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), 5000);
        QCOMPARE(_log->notices, QStringList{u"Tersimpan|Nama & lokasi usaha sudah diperbarui."_s});
        QCOMPARE(d->titleText(), u"WARUNG BARU"_s);
        QCOMPARE(d->shownLocation(), u"DEPOK"_s);
        QCOMPARE(drawer->header()->title(), u"WARUNG BARU"_s);
        QCOMPARE(usaha(_biz.admin.idUsaha)[u"lokasi"_s].toString(), u"depok"_s);   // typed case kept
    }

    // The first admin is copied before _biz is replaced, because the replacement signs in as
    // another business. The edit then targets a business the signed-in admin does not own.
    void anotherBusinessIsRefused()
    {
        const app_session::Admin other = _biz.admin;
        _biz = TestBusiness::create(u"Kedai Lain"_s, u"Bogor"_s);   // now signed in as this one
        Dashboardusaha *d = openDashboard(other.idUsaha, u"Bukan Milik"_s);
        QPointer<UsahaEditDialog> dialog = editWith(d, u"Diambil Alih"_s, u"Jakarta"_s);
        QTRY_COMPARE_WITH_TIMEOUT(_log->notices.size(), 1, 5000);
        QVERIFY2(_log->notices.first().startsWith(u"Gagal menyimpan|Terjadi error: "_s), qPrintable(_log->notices.first()));
        QVERIFY(dialog && dialog->isVisible());
        // After the refusal the save button is enabled again, so the admin can retry from the same
        // dialog.
        QVERIFY(dialog->saveButton()->button()->isEnabled());
        QCOMPARE(usaha(other.idUsaha)[u"nama_usaha"_s].toString(), other.namaUsaha);
        QVERIFY(d->titleText() != u"DIAMBIL ALIH"_s);
    }

    // isSaving is already true when the click returns. Cancel hides the dialog at once, but the
    // save still runs to its end, updating the title and showing its notice before the dialog is
    // deleted.
    void cancelDuringSaveStillFinishesIt()
    {
        Dashboardusaha *d = loaded();
        QPointer<UsahaEditDialog> dialog = editWith(d, u"Warung Sore"_s, u"Bekasi"_s);
        QVERIFY(dialog->isSaving());
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        QVERIFY(!dialog->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), 5000);
        QCOMPARE(d->titleText(), u"WARUNG SORE"_s);
        QCOMPARE(_log->notices, QStringList{u"Tersimpan|Nama & lokasi usaha sudah diperbarui."_s});
    }

    // Columns: the drawer row's key, the class name of the page it should open, and whether the
    // page waits for the drawer's close pause before opening. Rows are named after the drawer
    // labels.
    void drawerRows_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("paused");
        QTest::newRow("Input Beban Pokok Penjualan") << u"bbp"_s << u"InputBahanPokokPage"_s << true;
        QTest::newRow("Input Persedian Bahan Pokok") << u"pbp"_s << u"InputPBP"_s << false;
        QTest::newRow("Input Penjualan & Beban Usaha") << u"trx"_s << u"InputTransaksiPage"_s << true;
        QTest::newRow("Penetapan Laba Bersih") << u"lb"_s << u"InputLabaBersihPage"_s << true;
        QTest::newRow("Update Income Per Mato") << u"mato"_s << u"InputIncomeMato"_s << false;
        QTest::newRow("Kirim Feedback") << u"feedback"_s << u"FeedbackPage"_s << false;
    }
    // The timer starts before the click, so the check below knows whether the 200 ms wait really
    // fell inside the pause.
    void drawerRows()
    {
        QFETCH(QString, key);
        QFETCH(QString, page);
        QFETCH(bool, paused);
        Dashboardusaha *d = loaded(u"Warung"_s);
        DashboardDrawer *drawer = d->openDrawer();
        QPointer<SideDrawer> side = SideDrawer::of(drawer);
        QElapsedTimer sinceClick;
        sinceClick.start();
        QTest::mouseClick(drawer->itemRow(key), Qt::LeftButton);
        QVERIFY(side->isClosing());
        // Compares pages by class name so the data table can hold plain strings.
        const auto current = [&] { return QString::fromLatin1(_app->nav().current()->metaObject()->className()); };
        if (paused) {
            QTest::qWait(200);
            // The pause is 300 ms: a loaded machine that kept the wait past it may rightly show the
            // page already, and says nothing about the pause.
            if (sinceClick.elapsed() < 300)
                QCOMPARE(_app->nav().current(), d);
        }
        // Generous: building the page can take a loaded machine a while.
        QTRY_COMPARE_WITH_TIMEOUT(current(), page, 10000);
        // The page was pushed on top of the dashboard rather than replacing it: a depth of 2 with
        // the dashboard at the bottom.
        QVERIFY2(!shownDrawer(), "the drawer covers the page it opened");
        QCOMPARE(_app->nav().pages().first(), d);
        QCOMPARE(_app->nav().depth(), 2);
        QWidget *now = _app->nav().current();
        if (key == u"bbp"_s) {
            QCOMPARE(Navigator::routeName(now), u"/input-omzet"_s);
            // The dashboard was opened with "Warung", yet the argument is the stored name, so it
            // comes from the loaded row and not from the name given to the dashboard.
            QCOMPARE(Navigator::arguments(now).value(u"namausaha"_s).toString(), _biz.admin.namaUsaha);   // not upper-cased
            QCOMPARE(qobject_cast<InputBahanPokokPage *>(now)->idUsaha(), _biz.admin.idUsaha);
        }
        if (key == u"lb"_s)
            QVERIFY(qAbs(qobject_cast<InputLabaBersihPage *>(now)->tanggal().secsTo(app_clock::now())) < 5);
        // qobject_cast gives null for every other page, so these checks run only on their own
        // rows.
        if (auto *p = qobject_cast<InputPBP *>(now))
            QCOMPARE(p->idUsaha(), _biz.admin.idUsaha);
        if (auto *f = qobject_cast<FeedbackPage *>(now))
            QCOMPARE(f->idUsaha(), _biz.admin.idUsaha);
        // Back: the same tab.
        _app->nav().pop();
        QCOMPARE(d->selectedIndex(), 0);
    }

    // The Beranda row is marked only while tab 0 is shown. Clicking it from tab 1 switches back to
    // tab 0 on the same dashboard, with no page pushed, and marks it again.
    void berandaMarkedOnlyOnTheDashboardTab()
    {
        Dashboardusaha *d = loaded();
        QVERIFY(d->openDrawer()->itemRow(u"home"_s)->isSelected());
        SideDrawer::of(d->drawer())->close();
        QTest::mouseClick(d->navButton(1), Qt::LeftButton);
        QCOMPARE(d->selectedIndex(), 1);
        DashboardDrawer *drawer = d->openDrawer();
        QVERIFY(!drawer->itemRow(u"home"_s)->isSelected());
        QTest::mouseClick(drawer->itemRow(u"home"_s), Qt::LeftButton);
        QCOMPARE(d->selectedIndex(), 0);
        QVERIFY(drawer->itemRow(u"home"_s)->isSelected());
        QCOMPARE(_app->nav().current(), d);
    }

    // The log page is not covered by the drawer, which is found as it was on the way back.
    void logKeepsTheDrawerForTheWayBack()
    {
        // The QPointer makes a deleted drawer fail the final check instead of crashing it. The 300
        // ms wait lets the drawer settle after the pop.
        Dashboardusaha *d = loaded();
        DashboardDrawer *drawer = d->openDrawer();
        QPointer<SideDrawer> side = SideDrawer::of(drawer);
        QTest::mouseClick(drawer->itemRow(u"log"_s), Qt::LeftButton);
        QVERIFY(qobject_cast<LogPage *>(_app->nav().current()));
        QVERIFY2(!shownDrawer(), "the drawer covers the log page");
        _app->nav().pop();
        QTest::qWait(300);
        QVERIFY(side && !side->isClosing() && side->isVisible());
    }

    void headerGearOpensSettings()
    {
        Dashboardusaha *d = loaded();
        // Emits the header's signal directly instead of clicking the gear button.
        d->openDrawer()->header()->settingsRequested();
        QVERIFY(qobject_cast<SettingsPage *>(_app->nav().current()));
        QVERIFY2(!shownDrawer(), "the drawer covers the settings page");
    }

    // Tab 1 holds four report cards, the last one for sales and business costs. Its detail button
    // opens the transaction report, and popping it returns to tab 1.
    void reportCardsOpenTheirReports()
    {
        Dashboardusaha *d = loaded();
        QTest::mouseClick(d->navButton(1), Qt::LeftButton);
        const QList<LaporanCard *> cards = d->tabContent()->findChildren<LaporanCard *>();
        QCOMPARE(cards.size(), 4);
        QCOMPARE(cards.last()->title(), u"Laporan Penjualan & Beban Usaha"_s);
        QTest::mouseClick(cards.last()->detailButton(), Qt::LeftButton);
        auto *trx = qobject_cast<LaporanTransaksiPage *>(_app->nav().current());
        QVERIFY(trx);
        _app->nav().pop();
        QCOMPARE(d->selectedIndex(), 1);
        // Every card opens a page, built or not yet.
        for (LaporanCard *card : d->tabContent()->findChildren<LaporanCard *>()) {
            // Clicking a card's body also pushes exactly one page, each popped again before the
            // next card.
            QTest::mouseClick(card, Qt::LeftButton);
            QCOMPARE(_app->nav().depth(), 2);
            _app->nav().pop();
        }
    }

    void refreshShowsItsNotice()
    {
        Dashboardusaha *d = loaded();
        // The name is changed behind the dashboard's back, so only a real reload can show it.
        app_session::exec(u"update public.usaha set nama_usaha = 'Warung Segar' where id_usaha = $1"_s, {_biz.admin.idUsaha});
        QTest::mouseClick(d->refreshButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(_log->notices, QStringList{u"Berhasil|Halaman sudah di-refresh."_s}, 5000);
        QCOMPARE(d->titleText(), u"WARUNG SEGAR"_s);
    }

    // With the admin's profile gone, a refresh leaves the title alone and shows no notice. The 50
    // ms wait gives a late notice time to appear.
    void refreshWithoutProfileChangesNothing()
    {
        Dashboardusaha *d = loaded();
        dropProfile();
        app_session::exec(u"update public.usaha set nama_usaha = 'Warung Segar' where id_usaha = $1"_s, {_biz.admin.idUsaha});
        awaitTask(d->refresh());
        QTest::qWait(50);
        QCOMPARE(_log->notices, QStringList());
        QCOMPARE(d->titleText(), u"WARUNG MAKAN SEDERHANA"_s);
    }

    // Signing out writes exactly one Logout row, naming the user and role and recording Auth as
    // the page, then leaves the sign-in page alone on the stack with no current user.
    void signOutWritesTheRowThenShowsSignIn()
    {
        Dashboardusaha *d = loaded();
        QTest::mouseClick(d->openDrawer()->itemRow(u"logout"_s), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<AuthPage *>(_app->nav().current()), 5000);
        QCOMPARE(_app->nav().depth(), 1);
        QVERIFY(!app_session::backend().auth().currentUser());
        const QJsonArray rows = app_session::query(
            u"select detail, halaman from public.log_aktivitas where user_id = $1::uuid and aktivitas = 'Logout'"_s,
            {_biz.admin.userId});
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first()[u"detail"_s].toString(), u"User Admin Uji (admin_usaha) melakukan logout"_s);
        QCOMPARE(rows.first()[u"halaman"_s].toString(), u"Auth"_s);
    }

    // Runs its own server process and a backend of its own whose session lives in a MemoryStore,
    // shared so the test can read it. After signing in the session sits under storageKey. With the
    // server stopped, signing out must still reach the sign-in page within 10 s and drop the
    // stored session.
    void signOutWithTheServerStopped()
    {
        ServerProcess own;
        const QString why = own.start();
        QVERIFY2(why.isEmpty(), qPrintable(why));
        auto store = std::make_shared<MemoryStore>();
        BackendOptions o;
        o.url = own.url;
        o.anonKey = QString::fromLatin1(own.anonKey);
        o.secretStore = store;
        o.restoreSession = false;
        Backend db(o);
        awaitTask(db.auth().signInWithPassword(_biz.admin.email, _biz.admin.password));
        QVERIFY(store->values().contains(db.storageKey()));
        Dashboardusaha *d = openDashboard(_biz.admin.idUsaha, u"Warung"_s, db);
        QTRY_VERIFY_WITH_TIMEOUT(d->nameLoaded(), 5000);
        own.stop();
        QTest::mouseClick(d->openDrawer()->itemRow(u"logout"_s), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<AuthPage *>(_app->nav().current()), 10000);
        QVERIFY(!db.auth().currentUser());
        QVERIFY(!store->values().contains(db.storageKey()));
    }
};

// QTEST_MAIN creates the application and runs each private slot. The .moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(DashboardUsahaTest)
#include "dashboard_usaha.moc"
