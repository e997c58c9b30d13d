// The business admin's drawer on the local server: business lookup, destinations, leave check,
// the name-and-location dialog and sign-out.
#include "app_session.h"
#include "await_task.h"
#include "backend/backend.h"
#include "fault_proxy.h"
#include "layout_probe.h"
#include "dashboard/dashboard_usaha.h"
#include "feedbackPage.h"
#include "input_bahan_pokok_page.h"
#include "input_income_mato.h"
#include "input_laba_bersih_page.h"
#include "input_pbp.h"
#include "input_transaksi_page.h"
#include "log_page.h"
#include "pages/auth_page.h"
#include "pages/settings_page.h"
#include "shell/lorenta_app.h"
#include "test_business.h"
#include "widget/drawer_parts.h"
#include "widget/save_button.h"
#include "widget/side_drawer.h"
#include "widget/snack_bar.h"
#include "widget/usaha_drawer.h"
#include "test_clock.h"
#include "widget/usaha_edit_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace Qt::StringLiterals;

// Qt Test suite for the business drawer. Qt Test runs init before and cleanup after every test
// slot, so each test gets a freshly signed-up business, a shown app and an empty host page on the
// navigator.
class UsahaDrawerTest : public QObject
{
    Q_OBJECT
private:
    // Owns the app. Resetting it in cleanup tears down the window and every page pushed during the
    // test.
    std::unique_ptr<LorentaApp> _app;
    // Business created by LORENTA_SIGN_UP in init. It holds the admin's user ID, business ID,
    // name, location, e-mail and password that the assertions compare against.
    TestBusiness _biz;
    // The navigator's current page when each test starts. Tests compare nav().current() with it to
    // see whether navigation happened or was held back.
    QWidget *_host = nullptr;
    // Counts calls of the leave check handed to usahaDrawer::open, so a test can see whether the
    // drawer asked before acting and how often.
    int _asked = 0;
    // What the leave check answers. False means stay, and the drawer must then do nothing further.
    bool _answer = true;

    // Opens the drawer over _host with the given business ID (an empty one makes the drawer look
    // it up from the profile) and preselects the item for key. The leave check is a coroutine that
    // counts itself and returns _answer at once. With waitReady the helper waits up to 5 s for
    // isReady.
    usahaDrawer *openDrawer(const QString &id, const QString &key = u"trx"_s, bool waitReady = true)
    {
        usahaDrawer *d = usahaDrawer::open(_host, id, key, [this]() -> QCoro::Task<bool> {
            ++_asked;
            co_return _answer;
        });
        if (waitReady)
            [&] { QTRY_VERIFY_WITH_TIMEOUT(d->isReady(), 5000); }();
        return d;
    }
    // A drawer in sight over the window, closing or not.
    bool shownDrawer() const
    {
        // Looks at every SideDrawer under the main window. A panel still sliding out counts for as
        // long as it is visible.
        for (SideDrawer *d : _app->window()->findChildren<SideDrawer *>())
            if (d->isVisible())
                return true;
        return false;
    }
    QString snack() const
    {
        // Text of the snack bar currently on the overlay host. It is empty when none is shown, so
        // a comparison fails instead of dereferencing null.
        SnackBar *s = SnackBar::current(_app->overlayHost());
        return s ? s->text() : QString();
    }
    int logoutRows() const
    {
        // Counts Logout rows for the admin straight from the database through app_session,
        // independent of the app's own client.
        return int(app_session::query(u"select id from public.log_aktivitas where user_id = $1::uuid and aktivitas = 'Logout'"_s,
                                      {_biz.admin.userId})
                       .size());
    }

private slots:
    void initTestCase()
    {
        test_clock::hold();
        LORENTA_NEED_TEST_SERVER();
    }
    void init()
    {
        // A new business for every test. businessIdResolution expects its name and location
        // upper-cased in the header.
        LORENTA_SIGN_UP(_biz, TestBusiness::create(u"Warung Makan Sederhana"_s, u"Ancol"_s));
        _app = shownApp();
        _host = new QWidget;
        _app->nav().push(_host);
        // Resets the counters so answers and counts from the previous test do not carry over.
        _asked = 0;
        _answer = true;
    }
    void cleanup()
    {
        _app.reset();
        // QTest::qWait processes deferred deletions, so objects scheduled for deletion while the
        // app was torn down are gone before the next init.
        QTest::qWait(1);
    }

    void businessIdResolution()
    {
        // No ID from the page: the profile's business, its name and location upper-cased.
        usahaDrawer *d = openDrawer(QString());
        QCOMPARE(d->businessId(), _biz.admin.idUsaha);
        QCOMPARE(d->header()->title(), u"WARUNG MAKAN SEDERHANA"_s);
        QCOMPARE(d->header()->location(), u"ANCOL"_s);
        QCOMPARE(d->header()->subtitle(), _biz.admin.email);
        // The expected initials are taken from the first and last words: Warung Makan Sederhana
        // gives WS, and the single word USAHA below gives U.
        QCOMPARE(d->header()->initials(), u"WS"_s);
        QVERIFY(d->itemRow(u"trx"_s)->isSelected());
        QVERIFY(!d->itemRow(u"home"_s)->isSelected());
        QVERIFY(d->itemRow(u"logout"_s)->isDanger());

        // An ID from the page is used as given, without the profile: no such row, the bare header.
        const QString other = app_session::freshIdUsaha();
        // freshIdUsaha supplies an ID with no matching business. The drawer keeps it as is and
        // falls back to default header texts.
        usahaDrawer *e = openDrawer(other);
        QCOMPARE(e->businessId(), other);
        QCOMPARE(e->header()->title(), u"USAHA"_s);
        QCOMPARE(e->header()->location(), u"—"_s);
        QCOMPARE(e->header()->initials(), u"U"_s);
    }

    // Each row pairs an item key with the class name of the page that clicking it must open.
    void destinations_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("page");
        QTest::newRow("Beranda") << u"home"_s << u"Dashboardusaha"_s;
        QTest::newRow("Input Beban Pokok Penjualan") << u"bbp"_s << u"InputBahanPokokPage"_s;
        QTest::newRow("Input Persedian Bahan Pokok") << u"pbp"_s << u"InputPBP"_s;
        QTest::newRow("Input Penjualan & Beban Usaha (the open page)") << u"trx"_s << u"InputTransaksiPage"_s;
        QTest::newRow("Penetapan Laba Bersih") << u"lb"_s << u"InputLabaBersihPage"_s;
        QTest::newRow("Update Income Per Mato") << u"mato"_s << u"InputIncomeMato"_s;
        QTest::newRow("Log Aktivitas") << u"log"_s << u"LogPage"_s;
        QTest::newRow("Kirim Feedback") << u"feedback"_s << u"FeedbackPage"_s;
    }
    void destinations()
    {
        QFETCH(QString, key);
        QFETCH(QString, page);
        usahaDrawer *d = openDrawer(QString());
        // QPointer so the final check can see the panel deleted once its close has finished.
        QPointer<SideDrawer> side = SideDrawer::of(d);
        QTest::mouseClick(d->itemRow(key), Qt::LeftButton);
        QCOMPARE(_asked, 1);
        QVERIFY(side->isClosing());
        // Right after the click the navigator is still on the host. The next page is opened only
        // after the drawer's closing has begun.
        QCOMPARE(_app->nav().current(), _host);   // the pause before the next page
        // Compares class names as strings, polling for up to 10 s while the drawer closes and the
        // page is built.
        QTRY_COMPARE_WITH_TIMEOUT(QString::fromLatin1(_app->nav().current()->metaObject()->className()), page, 10000);
        QVERIFY2(!shownDrawer(), "the drawer covers the page it opened");
        QWidget *now = _app->nav().current();
        if (key == u"home"_s) {
            // Beranda replaces the whole stack with the dashboard instead of pushing onto the
            // host.
            QCOMPARE(_app->nav().depth(), 1);   // the dashboard is the only page
            auto *dash = qobject_cast<Dashboardusaha *>(now);
            QCOMPARE(dash->idUsaha(), _biz.admin.idUsaha);
            QCOMPARE(dash->namausaha(), _biz.admin.namaUsaha);
        } else {
            QCOMPARE(_app->nav().pages().first(), _host);
            QCOMPARE(_app->nav().depth(), 2);
        }
        if (key == u"lb"_s) {
            QCOMPARE(Navigator::routeName(now), u"/input-laba"_s);
            const QDateTime t = qobject_cast<InputLabaBersihPage *>(now)->tanggal();
            // The profit page opens dated now, allowing 5 s between its creation and this check.
            QVERIFY(qAbs(t.secsTo(app_clock::now())) < 5);
        }
        if (auto *b = qobject_cast<InputBahanPokokPage *>(now))
            QCOMPARE(b->idUsaha(), _biz.admin.idUsaha);
        if (auto *f = qobject_cast<FeedbackPage *>(now))
            QCOMPARE(f->idUsaha(), _biz.admin.idUsaha);
        // The drawer is deleted once its closing is done.
        QTRY_VERIFY(side.isNull());
    }

    // Without waitReady the lookup is still running, so the business ID is not known when the
    // items are clicked.
    void itemsWaitForTheBusinessId()
    {
        usahaDrawer *d = openDrawer(QString(), u"trx"_s, false);
        QVERIFY(!d->businessIdKnown());
        QTest::mouseClick(d->itemRow(u"home"_s), Qt::LeftButton);
        QCOMPARE(_asked, 0);   // inert until the lookup is done
        QTest::mouseClick(d->itemRow(u"bbp"_s), Qt::LeftButton);
        // A destination needing the ID shows a retry snack bar instead of asking to leave.
        QCOMPARE(snack(), u"ID usaha belum siap. Coba lagi."_s);
        QCOMPARE(_asked, 0);
        QTRY_VERIFY_WITH_TIMEOUT(d->isReady(), 5000);
        // Clicks made before the lookup finished are not replayed once it is ready.
        QCOMPARE(_app->nav().current(), _host);
    }

    void leaveCheckSayingNoStopsEverything_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("Beranda") << u"home"_s;
        QTest::newRow("Log Aktivitas") << u"log"_s;
        QTest::newRow("Keluar") << u"logout"_s;
    }
    void leaveCheckSayingNoStopsEverything()
    {
        QFETCH(QString, key);
        _answer = false;
        usahaDrawer *d = openDrawer(QString());
        QTest::mouseClick(d->itemRow(key), Qt::LeftButton);
        // A fixed wait, since nothing is supposed to happen and there is no state to poll for.
        QTest::qWait(500);
        QCOMPARE(_asked, 1);
        QVERIFY(SideDrawer::of(d) && !SideDrawer::of(d)->isClosing());
        QCOMPARE(d->selectedKey(), u"trx"_s);
        // The stack is unchanged, and for Keluar the user is still signed in with no Logout row
        // written.
        QCOMPARE(_app->nav().pages(), QList<QWidget *>{_host});
        QVERIFY(app_session::backend().auth().currentUser().has_value());
        QCOMPARE(logoutRows(), 0);
    }

    void settingsGearAsksThenOpensAtOnce()
    {
        usahaDrawer *d = openDrawer(QString());
        _answer = false;
        // The signal is called directly instead of clicking the gear.
        d->header()->settingsRequested();
        QTest::qWait(50);
        QCOMPARE(_app->nav().current(), _host);
        _answer = true;
        d->header()->settingsRequested();
        // A 100 ms limit: settings opens without waiting for the slide-out that item destinations
        // wait for.
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<SettingsPage *>(_app->nav().current()), 100);
        QVERIFY2(!shownDrawer(), "the drawer covers the settings page");
        QCOMPARE(_asked, 2);
        // The gear is not an item, so the selection stays on the page's key.
        QCOMPARE(d->selectedKey(), u"trx"_s);
    }

    // A long e-mail gives way with an ellipsis at every width: the edit button stays in the
    // drawer and no text of the header is cut off at its edge. A long location scrolls sideways
    // under the pills, never over them.
    void longTextsKeepTheHeaderWhole_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("390") << 390;
        QTest::newRow("1280") << 1280;
    }
    void longTextsKeepTheHeaderWhole()
    {
        QFETCH(int, width);
        // The long location is stored before the drawer opens, so its lookup reads it.
        app_session::exec(u"update public.usaha set lokasi = 'Jakarta Selatan Kebayoran Baru Gandaria' where id_usaha = $1"_s,
                          {_biz.admin.idUsaha});
        _app->window()->resize(width, 800);
        // Waits until the host has followed the window's new width before measuring.
        QTRY_COMPARE(_host->width(), width);
        DrawerHeader *header = openDrawer(QString())->header();
        QTRY_VERIFY(header->isVisible());
        // A fixed wait covering the slide-in animation, after which geometry is final.
        QTest::qWait(400);   // the panel has slid in
        QCOMPARE(header->subtitle(), _biz.admin.email);
        QToolButton *edit = header->editButton();
        QVERIFY(edit && edit->isVisible());
        // The visible region equals the whole rect only if no part of the button is covered or
        // outside the drawer.
        QCOMPARE(edit->visibleRegion().boundingRect(), edit->rect());
        const QStringList clipped = layout_probe::clippedTexts(header);
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(u'\n')));
        const QStringList outside = layout_probe::outsideParents(header);
        QVERIFY2(outside.isEmpty(), qPrintable(outside.join(u'\n')));
        for (QWidget *pill : {static_cast<QWidget *>(header->findChild<QLabel *>(u"roleBadge"_s)),
                              static_cast<QWidget *>(header->findChild<QToolButton *>(u"locationChip"_s))}) {
            QVERIFY(pill);
            // Only the height is checked: the location may scroll sideways, but the pills must not
            // be cut vertically.
            QCOMPARE(pill->visibleRegion().boundingRect().height(), pill->height());
        }
    }

    void editDialog_data()
    {
        QTest::addColumn<bool>("knownBusiness");
        QTest::addColumn<QString>("nama");
        QTest::addColumn<QString>("lokasi");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("stored");
        QTest::newRow("name of spaces") << true << u"   "_s << u"Depok"_s << u"Nama usaha dan lokasi tidak boleh kosong"_s << false;
        QTest::newRow("empty location") << true << u"Warung Baru"_s << QString() << u"Nama usaha dan lokasi tidak boleh kosong"_s << false;
        QTest::newRow("saved trimmed") << true << u"  Warung Baru "_s << u" Depok "_s << u"Nama & lokasi usaha diperbarui"_s << true;
        // Saving for an ID with no business fails. The snack bar continues the prefix with the
        // error, hence startsWith below.
        QTest::newRow("no such business") << false << u"Warung Baru"_s << u"Depok"_s << u"Gagal menyimpan: "_s << false;
    }
    void editDialog()
    {
        QFETCH(bool, knownBusiness);
        QFETCH(QString, nama);
        QFETCH(QString, lokasi);
        QFETCH(QString, message);
        QFETCH(bool, stored);
        usahaDrawer *d = openDrawer(knownBusiness ? QString() : app_session::freshIdUsaha());
        d->header()->editRequested();
        QPointer<UsahaEditDialog> dialog = d->editDialog();
        QVERIFY(dialog && dialog->isVisible());
        // The name field is prefilled from the lookup, and is empty for an unknown ID whose header
        // fell back.
        QCOMPARE(dialog->namaField()->text(), knownBusiness ? _biz.admin.namaUsaha : QString());
        dialog->namaField()->setText(nama);
        dialog->lokasiField()->setText(lokasi);
        QTest::mouseClick(dialog->saveButton()->button(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(snack().startsWith(message), 5000);
        // Always reads the test business's row, so failed and unknown-ID cases also prove that row
        // untouched.
        const QJsonArray row = app_session::query(u"select nama_usaha, lokasi from public.usaha where id_usaha = $1"_s,
                                                  {_biz.admin.idUsaha});
        if (stored) {
            QTRY_VERIFY(dialog.isNull());
            QCOMPARE(row.first()[u"nama_usaha"_s].toString(), u"Warung Baru"_s);
            QCOMPARE(row.first()[u"lokasi"_s].toString(), u"Depok"_s);
            return;
        }
        QCOMPARE(row.first()[u"nama_usaha"_s].toString(), _biz.admin.namaUsaha);
        QVERIFY(dialog && dialog->isVisible());
        QCOMPARE(dialog->namaField()->text(), nama);   // the texts stay for another try
        // The saving state ends after a failure, so the button works for another try.
        QVERIFY(!dialog->isSaving());
        // It can always be left.
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY(dialog.isNull());
    }

    // A save held past the client's limit, another device's change, then this dialog's next save:
    // neither the next save nor the held one (arriving last) puts its name over the other device's;
    // the dialog shows what is stored, and a save from there on stores.
    void lateOrStaleEditNeverOverwritesNewer()
    {
        FaultProxy proxy(qEnvironmentVariable("LORENTA_TEST_URL"));
        // The proxy holds every PATCH to the business table until release, without answering.
        proxy.add("PATCH", u"/rest/v1/usaha"_s, FaultProxy::Fault::Hold);
        // The client's 1500 ms limit makes the first save give up while its request is still held
        // at the proxy.
        const auto db = proxy.signedInClient(qEnvironmentVariable("LORENTA_TEST_ANON_KEY"), _biz.admin.email,
                                             _biz.admin.password, std::chrono::milliseconds(1500));
        QPointer<UsahaEditDialog> dialog = new UsahaEditDialog(*db, _biz.admin.idUsaha, _biz.admin.namaUsaha, _biz.admin.lokasi, _host);
        dialog->show();
        dialog->namaField()->setText(u"Warung Pertama"_s);
        QVERIFY(!awaitTask(dialog->save()));
        // A direct update with a new updated_at, as another device's change would arrive.
        app_session::exec(u"update public.usaha set nama_usaha = 'Warung Lain', updated_at = now() where id_usaha = $1"_s,
                          {_biz.admin.idUsaha});
        const auto stored = [&] {
            return app_session::query(u"select nama_usaha from public.usaha where id_usaha = $1"_s, {_biz.admin.idUsaha})
                .first()[u"nama_usaha"_s].toString();
        };

        dialog->namaField()->setText(u"Warung Kedua"_s);
        QVERIFY(!awaitTask(dialog->save()));
        // The second save is refused as stale, and the dialog reloads the stored values.
        QTRY_COMPARE_WITH_TIMEOUT(snack(), u"Gagal menyimpan: data usaha sudah diubah di perangkat lain, data terbaru dimuat"_s,
                                  5000);
        QCOMPARE(dialog->namaField()->text(), u"Warung Lain"_s);
        QCOMPARE(stored(), u"Warung Lain"_s);
        proxy.release();
        // A nonzero status means the held PATCH has finally been forwarded and answered.
        QTRY_VERIFY_WITH_TIMEOUT(proxy.exchanges("PATCH", u"/rest/v1/usaha"_s).first().status != 0, 10000);
        // The late request, arriving after the other device's change, still leaves that change in
        // place.
        QCOMPARE(stored(), u"Warung Lain"_s);

        dialog->namaField()->setText(u"Warung Kedua"_s);
        // Saving from the reloaded state succeeds because it is based on the newest row.
        QVERIFY(awaitTask(dialog->save()));
        QCOMPARE(stored(), u"Warung Kedua"_s);
    }

    void editDialogWithoutIdLeavesByEscape()
    {
        usahaDrawer *d = openDrawer(QString(), u"trx"_s, false);
        d->header()->editRequested();   // before the lookup has finished: no business ID yet
        QPointer<UsahaEditDialog> dialog = d->editDialog();
        dialog->namaField()->setText(u"Nama"_s);
        dialog->lokasiField()->setText(u"Lokasi"_s);
        // With no business ID the save fails and the dialog stays open.
        QVERIFY(!awaitTask(dialog->save()));
        QVERIFY(dialog->isVisible());
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTRY_VERIFY(dialog.isNull());
    }

    void signOutWritesTheRowThenSignsOutThenClearsTheStack()
    {
        // A second page is pushed so that depth 1 afterwards shows the stack was cleared, not just
        // popped.
        _app->nav().push(new QWidget);
        _host = _app->nav().current();
        usahaDrawer *d = openDrawer(QString());
        QTest::mouseClick(d->itemRow(u"logout"_s), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<AuthPage *>(_app->nav().current()), 5000);
        QCOMPARE(_app->nav().depth(), 1);
        // The user is signed out, and the Logout row below must already exist.
        QVERIFY(!app_session::backend().auth().currentUser());
        // The row went in while still signed in: the access rule takes it only from its writer.
        const QJsonArray rows = app_session::query(
            u"select detail, halaman, id_usaha from public.log_aktivitas where user_id = $1::uuid and aktivitas = 'Logout'"_s,
            {_biz.admin.userId});
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first()[u"detail"_s].toString(), u"User Admin Uji (admin_usaha) melakukan logout"_s);
        QCOMPARE(rows.first()[u"halaman"_s].toString(), u"Auth"_s);
        QCOMPARE(rows.first()[u"id_usaha"_s].toString(), _biz.admin.idUsaha);
    }

    void signOutWithoutProfileStillSignsOut()
    {
        // In PostgreSQL, replica role stops triggers, including foreign-key checks, for this
        // session, so the profile row can be deleted. Origin restores them.
        app_session::exec(u"set session_replication_role = replica"_s);
        app_session::exec(u"delete from public.profiles where id = $1::uuid"_s, {_biz.admin.userId});
        app_session::exec(u"set session_replication_role = origin"_s);
        // An explicit ID so the drawer opens without reading the missing profile.
        usahaDrawer *d = openDrawer(u"USH-ABC-DEF-001"_s);
        QTest::mouseClick(d->itemRow(u"logout"_s), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<AuthPage *>(_app->nav().current()), 5000);
        QVERIFY(!app_session::backend().auth().currentUser());
        // Without a profile no Logout row is written, yet sign-out still completes.
        QCOMPARE(logoutRows(), 0);
    }
};

QTEST_MAIN(UsahaDrawerTest)
#include "usaha_drawer.moc"
