// The settings page on the local server: where each shown value comes from, copying the business
// ID, signing out, nobody signed in, and the side paddings by window width.
#include "app_session.h"
#include "await_task.h"
#include "backend/backend.h"
#include "pages/settings_page.h"
#include "shell/lorenta_app.h"
#include "layout_probe.h"
#include "test_business.h"
#include "widget/helper_card.h"
#include "widget/navigator.h"
#include "widget/snack_bar.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace Qt::StringLiterals;

class SettingsPageTest : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<LorentaApp> _app;
    TestBusiness _biz;
    QPointer<SettingsPage> _page;
    QPointer<QWidget> _below;

    // Looks the child up by object name and reads its text, trying ElidedLabel first and otherwise
    // reading the widget as a QLabel, so one helper serves both kinds of label on the page.
    QString text(const char *name) const
    {
        const QWidget *w = _page->findChild<QWidget *>(QString::fromLatin1(name));
        if (const auto *elided = qobject_cast<const ElidedLabel *>(w))
            return elided->text();
        return qobject_cast<const QLabel *>(w)->text();
    }
    // Returns the text of the first visible snack bar anywhere in the window, or an empty string
    // when none shows; the QTRY waits below poll this until a message appears or disappears.
    QString snackText() const
    {
        for (SnackBar *s : _app->window()->findChildren<SnackBar *>())
            if (s->isVisible())
                return s->text();
        return {};
    }
    // The account's metadata as sign-up would have stored it, then a fresh sign-in to read it.
    void setMetadata(const QString &json)
    {
        // Writes straight into the auth table with the user ID as $1 and the JSON as $2, so the
        // page reads exactly this metadata and nothing sign-up stored.
        app_session::exec(u"update auth.users set raw_user_meta_data = $2::jsonb where id = $1::uuid"_s,
                          {_biz.admin.userId, json});
        // awaitTask blocks until the sign-in finishes, so a page built after this call sees the
        // new session.
        awaitTask(app_session::backend().auth().signInWithPassword(_biz.admin.email, _biz.admin.password));
    }
    void open()
    {
        // Built on the shared backend and pushed above _below, so the navigator depth checks in
        // the sign-out tests count from a known stack.
        _page = new SettingsPage(app_session::backend());
        _app->nav().push(_page);
        // Waits up to ten seconds for loading to end; the null check also ends the wait when the
        // page has already closed itself.
        QTRY_VERIFY_WITH_TIMEOUT(!_page || !_page->isLoading(), 10000);
    }

private slots:
    void initTestCase() { LORENTA_NEED_TEST_SERVER(); }
    // Every test function gets a freshly signed-up business in _biz and a newly shown app, so no
    // state is carried between them.
    void init()
    {
        LORENTA_SIGN_UP(_biz, TestBusiness::create(u"Kedai Pengaturan"_s, u"Bogor"_s, u"Admin Profil"_s));
        _app = shownApp();
        // A plain widget sits under the settings page: signOut expects it destroyed, and
        // nobodySignedIn expects it still on the stack.
        _below = new QWidget;
        _app->nav().push(_below);
    }
    void cleanup()
    {
        // The app is destroyed after each test; qWait(1) runs the event loop once, so deletions
        // queued during the test happen before the next init.
        _app.reset();
        QTest::qWait(1);
    }

    void whereValuesComeFrom_data()
    {
        // Each row first drops or blanks one profile field, so the page has to fall back to the
        // metadata or to its defaults.
        QTest::addColumn<QString>("profileSql");   // run on the user's profile row ($1: user ID); "" keeps it
        QTest::addColumn<QString>("metadata");
        QTest::addColumn<QString>("nama");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("lokasi");       // "": its row is hidden

        // Shared by most rows; whether a value from here shows depends on what the row's SQL
        // removed from the profile.
        const QString meta = uR"({"nama":"Budi Meta","role":"staff","lokasi":"Kota Meta"})"_s;
        // The profile row still exists, so the role shown is the profile's admin role and not the
        // metadata's "staff".
        QTest::newRow("empty profile name, name in the metadata")
            << u"update public.profiles set nama = '' where id = $1::uuid"_s << meta << u"Budi Meta"_s
            << u"ADMIN_USAHA"_s << u"Bogor"_s;
        QTest::newRow("profile beats the metadata") << QString() << meta << u"Admin Profil"_s << u"ADMIN_USAHA"_s
                                                    << u"Bogor"_s;
        // With the profile gone, the metadata's "staff" role is shown upper-cased as "STAFF", and
        // the location row is hidden even though the metadata has a location.
        QTest::newRow("no profile row") << u"delete from public.profiles where id = $1::uuid"_s << meta
                                        << u"Budi Meta"_s << u"STAFF"_s << QString();
        // The metadata holds a location, yet the row stays hidden: only the profile supplies it.
        QTest::newRow("location only from the profile")
            << u"update public.profiles set lokasi = null where id = $1::uuid"_s << meta << u"Admin Profil"_s
            << u"ADMIN_USAHA"_s << QString();
        // With neither source, the name and role fall back to the fixed defaults "Pengguna" and
        // "USER".
        QTest::newRow("nothing anywhere") << u"delete from public.profiles where id = $1::uuid"_s << u"{}"_s
                                          << u"Pengguna"_s << u"USER"_s << QString();
    }
    void whereValuesComeFrom()
    {
        QFETCH(QString, profileSql);
        QFETCH(QString, metadata);
        QFETCH(QString, nama);
        QFETCH(QString, role);
        QFETCH(QString, lokasi);
        // Sets a known location before each row's own SQL, so the rows' expectation of Bogor does
        // not depend on what sign-up stored.
        app_session::exec(u"update public.profiles set lokasi = 'Bogor' where id = $1::uuid"_s, {_biz.admin.userId});
        if (!profileSql.isEmpty())
            app_session::exec(profileSql, {_biz.admin.userId});
        setMetadata(metadata);
        open();
        QCOMPARE(text("bannerName"), nama);
        QCOMPARE(text("cardName"), nama);
        QCOMPARE(text("bannerEmail"), _biz.admin.email);
        QCOMPARE(text("cardRole"), role);
        // The business ID has no stand-in in this metadata: only the profile gives it.
        const bool profileRow = !profileSql.startsWith(u"delete"_s);
        QCOMPARE(text("cardId"), profileRow ? _biz.admin.idUsaha : u"Belum tersedia"_s);
        QCOMPARE(text("bannerId"), u"ID Usaha: "_s + (profileRow ? _biz.admin.idUsaha : u"-"_s));
        // The location row is visible exactly when the row expects a location text.
        QCOMPARE(_page->findChild<QWidget *>(u"lokasiRow"_s)->isVisible(), !lokasi.isEmpty());
        if (!lokasi.isEmpty())
            QCOMPARE(text("cardLokasi"), lokasi);
    }

    void versionLine_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("shown");
        // The version has spaces around it and is trimmed: " 0.1.0 " gives "0.1.0", which is
        // appended to the about line after " • v".
        QTest::newRow("from the build") << u" 0.1.0 "_s << u"Sistem Keuangan Velkaro.ID • v0.1.0"_s;
        // A null version leaves the about line without any version suffix.
        QTest::newRow("none") << QString() << u"Sistem Keuangan Velkaro.ID"_s;
    }
    void versionLine()
    {
        QFETCH(QString, version);
        QFETCH(QString, shown);
        // Set on the application before open(), so the page built there reads it; the value stays
        // set for later test functions, which is why screenshots sets its own.
        QCoreApplication::setApplicationVersion(version);
        open();
        QCOMPARE(_page->version(), version.trimmed());
        QCOMPARE(text("about"), shown);
    }

    void businessIdFromTheMetadata()
    {
        // With the profile's ID removed, the metadata is the only source left, unlike the metadata
        // used in whereValuesComeFrom.
        app_session::exec(u"update public.profiles set id_usaha = null where id = $1::uuid"_s, {_biz.admin.userId});
        setMetadata(uR"({"id_usaha":")"_s + _biz.admin.idUsaha + uR"("})"_s);
        open();
        QCOMPARE(_page->idUsaha(), _biz.admin.idUsaha);
    }

    void copying_data()
    {
        QTest::addColumn<bool>("withId");
        QTest::addColumn<QString>("button");
        // The two buttons copy the same ID; the no-ID case is only checked through the card's
        // button.
        QTest::newRow("ID, from the card") << true << u"copyId"_s;
        QTest::newRow("ID, from the banner") << true << u"idPill"_s;
        QTest::newRow("no ID") << false << u"copyId"_s;
    }
    void copying()
    {
        QFETCH(bool, withId);
        QFETCH(QString, button);
        if (!withId) {
            // Clears the ID from both sources, so the page has no ID to copy.
            app_session::exec(u"update public.profiles set id_usaha = null where id = $1::uuid"_s, {_biz.admin.userId});
            setMetadata(u"{}"_s);
        }
        // A known clipboard value shows afterwards whether a click wrote to it or left it alone.
        QApplication::clipboard()->setText(u"sebelumnya"_s);
        open();
        _page->findChild<QAbstractButton *>(button)->click();
        QTRY_VERIFY_WITH_TIMEOUT(!snackText().isEmpty(), 5000);
        QCOMPARE(snackText(), withId ? u"ID Usaha disalin"_s : u"ID Usaha belum tersedia"_s);
        QCOMPARE(QApplication::clipboard()->text(), withId ? _biz.admin.idUsaha : u"sebelumnya"_s);
    }

    // Clicks before loading ends: the banner still shows its "-" placeholder, and the copy must
    // refuse instead of copying nothing.
    void copyingWhileLoading()
    {
        QApplication::clipboard()->setText(u"sebelumnya"_s);
        _page = new SettingsPage(app_session::backend());
        _app->nav().push(_page);
        // Checked straight after the push, before any wait gives the load a chance to finish.
        QVERIFY(_page->isLoading());
        QCOMPARE(text("bannerId"), u"ID Usaha: -"_s);
        _page->findChild<QAbstractButton *>(u"idPill"_s)->click();
        QTRY_COMPARE_WITH_TIMEOUT(snackText(), u"ID Usaha belum tersedia"_s, 5000);
        QCOMPARE(QApplication::clipboard()->text(), u"sebelumnya"_s);
    }

    void signOut()
    {
        open();
        // A snack bar of the page goes with it: the next user never sees it.
        _page->findChild<QAbstractButton *>(u"copyId"_s)->click();
        QTRY_COMPARE_WITH_TIMEOUT(snackText(), u"ID Usaha disalin"_s, 5000);
        auto *button = _page->findChild<QPushButton *>(u"signOut"_s);
        QCOMPARE(button->text(), u"Keluar"_s);
        button->click();
        // The label and the disabled state change as soon as the button is clicked, before the
        // asynchronous sign-out ends.
        QCOMPARE(button->text(), u"Keluar..."_s);
        QVERIFY(!button->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(_page.isNull(), 10000);
        // Sign-out leaves a single login route: the widget below the page is destroyed too, unlike
        // in nobodySignedIn.
        QCOMPARE(_app->nav().depth(), 1);
        QCOMPARE(Navigator::routeName(_app->nav().current()), u"/login"_s);
        QCOMPARE(snackText(), QString());
        QVERIFY(_below.isNull());
        QVERIFY(!app_session::backend().auth().currentUser());
        // Waits 300 ms, so an asynchronous write to the activity log would have landed before the
        // count; the test expects that no row exists.
        QTest::qWait(300);
        QCOMPARE(app_session::query(u"select 1 from public.log_aktivitas where user_id = $1::uuid"_s, {_biz.admin.userId})
                     .size(),
                 0);
    }

    void nobodySignedIn()
    {
        awaitTask(app_session::backend().auth().signOut());
        // Depth taken before the push: the page removes itself and login is pushed in its place,
        // so the stack grows by one and the widget below stays.
        const int depth = _app->nav().depth();
        _page = new SettingsPage(app_session::backend());
        _app->nav().push(_page);
        QTRY_VERIFY_WITH_TIMEOUT(_page.isNull(), 5000);
        QCOMPARE(Navigator::routeName(_app->nav().current()), u"/login"_s);
        QCOMPARE(_app->nav().depth(), depth + 1);
        QVERIFY(_app->nav().contains(_below));
    }

    void notificationSwitchIsNeverKept()
    {
        open();
        auto *toggle = _page->findChild<QAbstractButton *>(u"notifikasi"_s);
        // The switch starts on; after it is turned off, the page is popped and rebuilt and must be
        // back on, so the choice is never stored.
        QVERIFY(toggle->isChecked());
        toggle->click();
        QVERIFY(!_page->notificationsOn());
        _app->nav().pop();
        open();
        QVERIFY(_page->notificationsOn());
        QVERIFY(_page->findChild<QAbstractButton *>(u"notifikasi"_s)->isChecked());
    }

    void sidePaddings_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("side");
        QTest::addColumn<int>("column");
        // Below 600 px the sides are 18 and the column fills what is left, 599 − 2·18 = 563; from
        // 600 the sides are 24, giving 552.
        QTest::newRow("599") << 599 << 18 << 599 - 36;
        QTest::newRow("600") << 600 << 24 << 600 - 48;
        // At 900 and 1200 the sides grow to 28 and 32, and the column stays at 560.
        QTest::newRow("900") << 900 << 28 << 560;
        QTest::newRow("1200") << 1200 << 32 << 560;
    }
    void sidePaddings()
    {
        QFETCH(int, width);
        QFETCH(int, side);
        QFETCH(int, column);
        open();
        // Resized after the page is open; the QTRY waits let the layout follow before margins and
        // widths are read.
        _app->window()->resize(width, 800);
        QTRY_COMPARE(_page->width(), width);
        const QMargins m = _page->findChild<QWidget *>(u"settingsBody"_s)->layout()->contentsMargins();
        // Only the sides depend on the width; the top margin of 20 and the bottom margin of 24
        // stay fixed in every row.
        QCOMPARE(m, QMargins(side, 20, side, 24));
        QTRY_COMPARE(_page->findChild<QWidget *>(u"settingsColumn"_s)->width(), column);
    }

    // A long name gives way with an ellipsis: the banner's pill still shows the whole business ID
    // the staff must type, and nothing else is cut.
    void longNameKeepsTheWholeId_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("390") << 390;
        QTest::newRow("820") << 820;
        QTest::newRow("1280") << 1280;
    }
    void longNameKeepsTheWholeId()
    {
        QFETCH(int, width);
        const QString nama = u"Bapak Admin Dengan Nama Yang Panjang Sekali"_s;
        app_session::exec(u"update public.profiles set nama = $2 where id = $1::uuid"_s, {_biz.admin.userId, nama});
        // Resized before open(), so the page is first laid out at the width under test.
        _app->window()->resize(width, 800);
        open();
        QTRY_COMPARE(_page->width(), width);
        // Gives pending layout and elision work a moment to settle before anything is measured.
        QTest::qWait(50);
        // text() reads through ElidedLabel, so the full name must still be what it reports even
        // though the label shows an ellipsis.
        QCOMPARE(text("bannerName"), nama);
        QCOMPARE(text("cardName"), nama);
        const auto *id = _page->findChild<QLabel *>(u"bannerId"_s);
        // The pill is at least as wide as its text's advance in its own font, so no character of
        // the ID is cut.
        QVERIFY(id->width() >= id->fontMetrics().horizontalAdvance(id->text()));
        // Any texts the probe reports are printed one per line in the failure message.
        const QStringList clipped = layout_probe::clippedTexts(_page);
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(u'\n')));
    }

    void screenshots_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1280x800") << QSize(1280, 800);
        QTest::newRow("820x1180") << QSize(820, 1180);
        QTest::newRow("390x844") << QSize(390, 844);
    }
    void screenshots()
    {
        QFETCH(QSize, size);
        // A fixed version keeps the about line the same across runs and sizes.
        QCoreApplication::setApplicationVersion(u"0.1.0"_s);
        _app->window()->resize(size);
        open();
        QTest::qWait(100);
        // Falls back to the working directory when LORENTA_BUILD_DIR is unset; the file name
        // carries the data tag, for example settings_390x844.png.
        const QString dir = qEnvironmentVariable("LORENTA_BUILD_DIR", QDir::currentPath()) + u"/screenshots"_s;
        QVERIFY(QDir().mkpath(dir));
        const QImage img = _app->window()->grab().toImage();
        QVERIFY(img.save(dir + u"/settings_"_s + QString::fromLatin1(QTest::currentDataTag()) + u".png"_s));
        // The card's right edge stays inside the window.
        const QWidget *card = _page->findChild<QWidget *>(u"settingsCard"_s);
        // Maps the card's top-right corner into window coordinates and compares it with the window
        // width.
        QVERIFY(card->mapTo(_app->window(), QPoint(card->width(), 0)).x() <= size.width());
    }
};

QTEST_MAIN(SettingsPageTest)
#include "settings_page.moc"
