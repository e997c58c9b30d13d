// The purchase input driven by its widgets, offscreen, on a client nobody answers (so nobody is
// signed in and the business of record stays unknown), and its look at three window sizes.

#include "input_bahan_pokok_page.h"
#include "input_bahan_pokok_page_card.h"
#include "input_bahan_pokok_page_screen.h"
#include "model/bahan_pokok_copy.h"
#include "widget/leave_check_dialog.h"
#include "widget/money_field.h"
#include "widget/save_button.h"
#include "widget/top_toast.h"

#include "await_task.h"
#include "backend/backend.h"
#include "fake_rest.h"
#include "fake_session.h"
#include "preferences.h"
#include "ui_probe.h"
#include "test_clock.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDialog>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace Qt::StringLiterals;
using bahan_pokok_entry::ItemRow;

namespace {

// Every page here opens for this business, and storeTodaysCopy files its copy under keys built
// from it, so the page and the copy meet through this value.
const QString kUsaha = u"USH-ABC-DEF-001"_s;

// Returns the first visible top-level widget with this object name, or null; a hidden one of the
// same name is skipped, so a dialog that has closed no longer counts.
QWidget *shownTopLevel(const QString &name)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == name && w->isVisible())
            return w;
    return nullptr;
}

// Presses the dialog's button with `text` once the dialog named `name` shows.
void answerWhenShown(QObject *context, const QString &name, const QString &text, bool *asked = nullptr)
{
    // Queued, because the dialog appears only after the caller starts the call that opens it; the
    // lambda then runs among the events that call processes, and is dropped if context is
    // destroyed first.
    QTimer::singleShot(0, context, [=] {
        // On a 3000 ms timeout the macro records a failure and returns from this lambda, not from
        // the test function.
        QTRY_VERIFY_WITH_TIMEOUT(shownTopLevel(name) != nullptr, 3000);
        // Set before any button is pressed, so a test can tell a dialog that never showed from one
        // that was answered.
        if (asked)
            *asked = true;
        // The text must match exactly; with no such button nothing is clicked and the dialog stays
        // open.
        for (auto *b : shownTopLevel(name)->findChildren<QPushButton *>())
            if (b->text() == text) {
                b->click();
                return;
            }
    });
}

// Row IDs, in row order, of the first category named exactly jenis, letter case included; an empty
// list when there is none.
QStringList ids(const InputBahanPokokPage &page, const QString &jenis)
{
    for (const auto &c : page.items())
        if (c.nama == jenis) {
            QStringList out;
            for (const ItemRow &r : c.rows)
                out << r.id;
            return out;
        }
    return {};
}

// Names in the cards of s that are not hidden, in card order, which is what a search leaves on
// screen.
QStringList visibleNames(KategoriSection *s)
{
    QStringList out;
    for (BahanPokokCard *c : s->cards())
        if (!c->isHidden())
            out << c->namaField()->text();
    return out;
}

} // namespace

// One Backend serves every test; each test opens its own page through open, after init has emptied
// the preferences, so it sees only the copy it stores itself.
class InputBahanPokokPageTest : public QObject
{
    Q_OBJECT

    QTemporaryDir _dir;
    std::unique_ptr<Backend> _db;
    std::unique_ptr<InputBahanPokokPage> _page;

    BahanPokokScreen *screen() const { return _page->screen(); }

    // Today's local copy: Sayur with Kol, Bawang Merah and Bayam; Bumbu with Merica.
    void storeTodaysCopy()
    {
        // Keyed by the date the page opens on, so the page opened next loads this copy at start.
        const QDate today = app_clock::today();
        Preferences prefs;
        // Tests index this order: Sayur first, with Kol, Bawang Merah and Bayam as cards 0, 1 and
        // 2, then Bumbu with Merica; Bayam's harga is stored as "3.000".
        prefs.setString(bahan_pokok_copy::itemsKey(kUsaha, today),
                        u"{\"Sayur\":[{\"id\":\"USHABC-SAY001\",\"nama\":\"Kol\",\"jumlah\":\"\",\"satuan\":\"kg\",\"harga\":\"\"},"
                        "{\"id\":\"USHABC-SAY002\",\"nama\":\"Bawang Merah\",\"jumlah\":\"1,5\",\"satuan\":\"kg\",\"harga\":\"32000\"},"
                        "{\"id\":\"USHABC-SAY003\",\"nama\":\"Bayam\",\"jumlah\":\"2\",\"satuan\":\"ikat\",\"harga\":\"3.000\"}],"
                        "\"Bumbu\":[{\"id\":\"USHABC-BUM001\",\"nama\":\"Merica\",\"jumlah\":\"\",\"satuan\":\"\",\"harga\":\"\"}]}"_s);
        prefs.setString(bahan_pokok_copy::usedIdsKey(kUsaha, today),
                        u"{\"Sayur\":[\"USHABC-SAY001\",\"USHABC-SAY002\",\"USHABC-SAY003\"]}"_s);
    }

    // Replaces any earlier page, then polls isStarted, which may turn true only after events have
    // been processed.
    void open(QSize size = QSize(800, 1000))
    {
        _page = std::make_unique<InputBahanPokokPage>(kUsaha, *_db);
        _page->resize(size);
        _page->show();
        QVERIFY(QTest::qWaitForWindowExposed(_page.get()));
        QTRY_VERIFY(_page->isStarted());
    }

private slots:
    // The clock is held before any date is computed, so the dates the tests build match the
    // page's. With the session neither persisted, restored nor refreshed, no sign-in reaches this
    // client, and the save test below finds no business of record.
    void initTestCase()
    {
        test_clock::hold();
        QVERIFY(_dir.isValid());
        Preferences::setDefaultPath(_dir.filePath(u"prefs.ini"_s));
        BackendOptions options;
        options.url = u"http://127.0.0.1:9"_s;
        options.anonKey = u"anon"_s;
        options.persistSession = false;
        options.autoRefresh = false;
        options.restoreSession = false;
        _db = std::make_unique<Backend>(options);
    }

    // Removes every key, including those an earlier test's page wrote, so no stored copy carries
    // over between tests.
    void init()
    {
        Preferences prefs;
        for (const QString &k : prefs.keys())
            prefs.remove(k);
    }

    void cleanup() { _page.reset(); }

    void categoriesAndItemIds()
    {
        open();
        // The toast below names "Sayuran" without the surrounding spaces, so the name is trimmed
        // on adding.
        QTest::keyClicks(screen()->jenisField(), u"  Sayuran "_s);
        // Text in the field alone makes the page dirty and shows the banner, before any category
        // exists.
        QVERIFY(_page->isDirty());   // typed, not yet added
        QVERIFY(screen()->isBannerShown());
        QTest::keyClick(screen()->jenisField(), Qt::Key_Return);
        // Enter adds nothing; the button at the next step is what adds.
        QVERIFY(_page->items().isEmpty());   // Enter adds nothing
        QTest::mouseClick(screen()->tambahJenisButton(), Qt::LeftButton);
        QCOMPARE(takeTopToast(), u"Kategori \"Sayuran\" ditambahkan"_s);
        QVERIFY(screen()->jenisText().isEmpty());
        KategoriSection *section = screen()->section(u"Sayuran"_s);
        QVERIFY(section && section->isOpen());

        // Two presses give 001 and 002, in that order.
        for (int i = 0; i < 2; ++i)
            QTest::mouseClick(section->addButton(), Qt::LeftButton);
        QCOMPARE(ids(*_page, u"Sayuran"_s), (QStringList{u"USHABC-SAY001"_s, u"USHABC-SAY002"_s}));
        // Deleting the first card frees 001; Tambah Barang takes it again and places it last,
        // after 002, with a read-only ID field.
        QTest::mouseClick(section->cards()[0]->deleteButton(), Qt::LeftButton);
        QTest::mouseClick(section->tambahBarangButton(), Qt::LeftButton);
        QCOMPARE(ids(*_page, u"Sayuran"_s), (QStringList{u"USHABC-SAY002"_s, u"USHABC-SAY001"_s}));
        QCOMPARE(section->countPill()->text(), u"2 item"_s);
        QVERIFY(section->cards()[1]->idField()->isReadOnly());

        // The same name again adds nothing and says nothing; another case is another category.
        QTest::keyClicks(screen()->jenisField(), u"Sayuran"_s);
        QTest::mouseClick(screen()->tambahJenisButton(), Qt::LeftButton);
        // The exact same name leaves one category and brings no toast.
        QCOMPARE(_page->items().size(), 1);
        QCOMPARE(takeTopToast(300), QString());
        screen()->jenisField()->clear();
        QTest::keyClicks(screen()->jenisField(), u"sayuran"_s);
        QTest::mouseClick(screen()->tambahJenisButton(), Qt::LeftButton);
        // A name differing only in letter case becomes a second category, with its own toast.
        QCOMPARE(_page->items().size(), 2);
        QCOMPARE(takeTopToast(), u"Kategori \"sayuran\" ditambahkan"_s);
    }

    void typingFollowsTheRow()
    {
        storeTodaysCopy();
        open();
        // A page opened on a stored copy starts clean, with no banner.
        QVERIFY(!_page->isDirty());
        QVERIFY(!screen()->isBannerShown());
        BahanPokokCard *bayam = screen()->section(u"Sayur"_s)->cards()[2];
        QCOMPARE(bayam->hargaField()->text(), u"3.000"_s);
        QTest::keyClicks(bayam->hargaField(), u"5"_s);
        // The digit lands after "3.000", giving the digits 30005, which the field regroups as
        // "30.005"; the quantity next keeps its comma as typed, "2" becoming "2,5".
        QCOMPARE(bayam->hargaField()->text(), u"30.005"_s);
        QTest::keyClicks(bayam->jumlahField(), u",5"_s);
        // items() follows the stored order, so Sayur is entry 0 and Bayam its row 2.
        const ItemRow row = _page->items()[0].rows[2];
        QCOMPARE(row.harga, u"30.005"_s);
        QCOMPARE(row.jumlah, u"2,5"_s);
        QVERIFY(row.edited);
        QVERIFY(_page->isDirty());
        // Closing the banner leaves the page dirty.
        QTest::mouseClick(screen()->banner()->findChild<QToolButton *>(u"bannerClose"_s), Qt::LeftButton);
        QVERIFY(!screen()->isBannerShown());
        QVERIFY(_page->isDirty());
    }

    void searchHidesAndHighlights()
    {
        storeTodaysCopy();
        open();
        KategoriSection *sayur = screen()->section(u"Sayur"_s);
        KategoriSection *bumbu = screen()->section(u"Bumbu"_s);
        QTest::keyClicks(screen()->searchField(), u"ba me"_s);
        // The listing follows the typing at once; the applied query 250 ms later.
        QVERIFY(!sayur->isHidden() && bumbu->isHidden());
        QVERIFY(sayur->isOpen());
        QCOMPARE(visibleNames(sayur), QStringList{u"Bawang Merah"_s});
        // During a search the pill counts matches, not items, and Tambah Barang is hidden.
        QCOMPARE(sayur->countPill()->text(), u"1 match"_s);
        QVERIFY(sayur->tambahBarangButton()->isHidden());
        QCOMPARE(_page->query(), QString());
        QTRY_COMPARE(_page->query(), u"ba me"_s);
        QCOMPARE(screen()->resultsPill()->text(), u"1 hasil"_s);
        // The matching card is highlighted, but not card 2, Bayam, which matches "ba" alone.
        QVERIFY(sayur->cards()[1]->isHighlighted());
        QVERIFY(!sayur->cards()[2]->isHighlighted());
        QCOMPARE(_page->expanded(), QSet<QString>{u"Sayur"_s});
        QVERIFY(!_page->isDirty());   // searching changes nothing

        screen()->searchField()->clear();
        QTest::keyClicks(screen()->searchField(), u"zzz"_s);
        // The no-result box follows the typing at once; the results pill reaches "0 hasil" only
        // after the delay.
        QVERIFY(!screen()->noResultBox()->isHidden());
        QTRY_COMPARE(screen()->resultsPill()->text(), u"0 hasil"_s);
        QTest::mouseClick(screen()->jumpButton(), Qt::LeftButton);   // nothing to jump to

        // Emptying the field ends the search at once and closes every section.
        QTest::keyClick(screen()->searchField(), Qt::Key_A, Qt::ControlModifier);
        // Select-all and Backspace empty the field in one edit, and the query clears without
        // waiting out the delay.
        QTest::keyClick(screen()->searchField(), Qt::Key_Backspace);
        QCOMPARE(_page->query(), QString());
        QVERIFY(!sayur->isHidden() && !bumbu->isHidden());
        // Sayur, opened by the search, closes again, and its three cards are all back.
        QVERIFY(!sayur->isOpen() && !bumbu->isOpen());
        QCOMPARE(visibleNames(sayur).size(), 3);
        QVERIFY(screen()->noResultBox()->isHidden());
    }

    // Tab walks each open category top to bottom: its head, its items in order, then its
    // "Tambah Barang", and only then the next category, also for items added on the page.
    void tabFollowsTheSectionsTopToBottom()
    {
        storeTodaysCopy();
        open();
        KategoriSection *sayur = screen()->section(u"Sayur"_s);
        KategoriSection *bumbu = screen()->section(u"Bumbu"_s);
        // A card made after the page was built, whose widgets must join the focus order too.
        QTest::mouseClick(bumbu->addButton(), Qt::LeftButton);   // an item made after the page
        for (KategoriSection *s : {sayur, bumbu})
            s->setOpen(true);
        QTest::qWait(1);
        // Nine stops: Sayur head, items 0 to 2, Sayur Tambah Barang, Bumbu head, items 0 and 1,
        // Bumbu Tambah Barang.
        QStringList expected;
        for (KategoriSection *s : {sayur, bumbu}) {
            expected << s->jenis() + u" head"_s;
            for (int i = 0; i < s->cards().size(); ++i)
                expected << s->jenis() + u" item "_s + QString::number(i);
            expected << s->jenis() + u" Tambah Barang"_s;
        }
        // Maps the focus widget to its stop: the add and delete buttons are the head, any widget
        // inside a card is that card, other widgets go by object name, and no focus is "nothing".
        const auto owner = [&](QWidget *w) -> QString {
            for (KategoriSection *s : {sayur, bumbu}) {
                if (w == s->tambahBarangButton())
                    return s->jenis() + u" Tambah Barang"_s;
                if (w == s->addButton() || w == s->deleteButton())
                    return s->jenis() + u" head"_s;
                for (int i = 0; i < s->cards().size(); ++i)
                    if (s->cards()[i]->isAncestorOf(w))
                        return s->jenis() + u" item "_s + QString::number(i);
            }
            return w ? w->objectName() : u"nothing"_s;
        };
        _page->activateWindow();
        sayur->addButton()->setFocus(Qt::TabFocusReason);
        // A stop is added only when it differs from the last, so the several fields inside one
        // card count once.
        QStringList walked{owner(QApplication::focusWidget())};
        // At most 80 Tabs; the loop ends at the last expected stop, and a wrong order shows in the
        // joined comparison.
        for (int i = 0; i < 80 && walked.last() != expected.last(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            if (const QString o = owner(QApplication::focusWidget()); o != walked.last())
                walked << o;
        }
        QCOMPARE(walked.join(u", "_s), expected.join(u", "_s));
    }

    void deletingInSearchModeRemovesTheCardShown()
    {
        storeTodaysCopy();
        open();
        // "ba" keeps Bawang Merah and Bayam visible and hides Kol, which stays card 0.
        QTest::keyClicks(screen()->searchField(), u"ba"_s);
        KategoriSection *sayur = screen()->section(u"Sayur"_s);
        QCOMPARE(visibleNames(sayur), (QStringList{u"Bawang Merah"_s, u"Bayam"_s}));
        // The index counts hidden cards too, so card 2 is Bayam, the second visible match.
        QTest::mouseClick(sayur->cards()[2]->deleteButton(), Qt::LeftButton);   // the second match
        QCOMPARE(ids(*_page, u"Sayur"_s), (QStringList{u"USHABC-SAY001"_s, u"USHABC-SAY002"_s}));
        // The deleted ID goes to reusedIds under its category.
        QCOMPARE(_page->reusedIds().value(u"Sayur"_s), QStringList{u"USHABC-SAY003"_s});
        QTRY_COMPARE(visibleNames(sayur), QStringList{u"Bawang Merah"_s});
    }

    void saveNeedsTheBusinessOfRecord()
    {
        storeTodaysCopy();
        open();
        QTest::keyClicks(screen()->section(u"Sayur"_s)->cards()[0]->jumlahField(), u"1"_s);
        QTest::mouseClick(screen()->saveButton()->button(), Qt::LeftButton);
        // The save fails for want of a business of record and keeps the page dirty.
        QCOMPARE(takeTopToast(), u"Gagal menyimpan: ID usaha belum tersedia. Coba lagi."_s);
        QVERIFY(_page->isDirty());

        // "Simpan sekarang" whose save fails keeps the page; "Tinggalkan" lets it go, still dirty.
        bool asked = false;
        // Armed before the call that shows the dialog; asked proves the dialog came.
        answerWhenShown(this, QString::fromLatin1(kLeaveCheckDialogName), u"Simpan sekarang"_s, &asked);
        // "Simpan sekarang" runs the same save, which fails again, so leaving resolves false with
        // the same toast.
        QVERIFY(!awaitTask(_page->confirmLeaveIfDirty()));
        QVERIFY(asked);
        QCOMPARE(takeTopToast(), u"Gagal menyimpan: ID usaha belum tersedia. Coba lagi."_s);
        answerWhenShown(this, QString::fromLatin1(kLeaveCheckDialogName), u"Tinggalkan"_s);
        QVERIFY(awaitTask(_page->confirmLeaveIfDirty()));
        QVERIFY(_page->isDirty());
    }

    // "1.000" typed as a quantity is 1 (the point is the decimal point) while the price beside it
    // groups thousands with the same mark: Simpan asks first. "Batal" stores nothing and keeps
    // the page dirty; "Simpan" stores 1.
    void aQuantityWithAThousandsPointAsksFirst()
    {
        FakeRest rest;
        QList<QJsonArray> upserts;
        // profiles answers with kUsaha, giving the page its business of record; the save RPC
        // records each call's p_rows and answers with empty versi, ganti and bentrok; other paths
        // get no rows.
        rest.setHandler([&](const FakeRestRequest &r) {
            if (r.url.path().endsWith(u"/profiles"_s))
                return FakeRestReply{200, "{\"id_usaha\":\"" + kUsaha.toUtf8() + "\"}"};
            if (r.url.path().endsWith(u"/rpc/simpan_bahan_pokok"_s)) {
                upserts << QJsonDocument::fromJson(r.body).object().value(u"p_rows"_s).toArray();
                return FakeRestReply{200, R"({"versi": {}, "ganti": [], "bentrok": []})"};
            }
            return FakeRestReply::rows({});
        });
        // A signed-in client of its own, and a page on this stack frame that cleanup's reset does
        // not touch.
        auto db = signedInFakeClient(rest.url());
        storeTodaysCopy();
        InputBahanPokokPage page(kUsaha, *db);
        page.resize(800, 1000);
        page.show();
        QTRY_VERIFY(page.idUsahaDb().has_value());
        QTRY_VERIFY(page.isStarted());
        QTest::keyClicks(page.screen()->section(u"Sayur"_s)->cards()[0]->jumlahField(), u"1.000"_s);
        QVERIFY(page.isDirty());

        bool asked = false;
        answerWhenShown(this, u"confirmDialog"_s, u"Batal"_s, &asked);
        // With "Batal" the save resolves false; the 100 ms wait gives a stray request time to
        // arrive before checking that none did.
        QVERIFY(!awaitTask(page.simpan()));
        QVERIFY(asked);
        QTest::qWait(100);
        QVERIFY(upserts.isEmpty());
        QVERIFY(page.isDirty());

        asked = false;
        answerWhenShown(this, u"confirmDialog"_s, u"Simpan"_s, &asked);
        QVERIFY(awaitTask(page.simpan()));
        QVERIFY(asked);
        QCOMPARE(upserts.size(), 1);
        QJsonObject kol;
        // Kol is picked out by id_bahan, not by its place in p_rows.
        for (const QJsonValue &v : upserts.first())
            if (v[u"id_bahan"_s] == u"USHABC-SAY001"_s)
                kol = v.toObject();
        QCOMPARE(kol[u"jumlah"_s].toDouble(), 1.0);

        // A quantity with one or two decimals saves without a question.
        QLineEdit *jumlah = page.screen()->section(u"Sayur"_s)->cards()[0]->jumlahField();
        jumlah->clear();
        QTest::keyClicks(jumlah, u"1.5"_s);
        QVERIFY(awaitTask(page.simpan()));
        QCOMPARE(upserts.size(), 2);
        QVERIFY(!shownTopLevel(u"confirmDialog"_s));
    }

    void anotherDayAndThePicker()
    {
        // Opened on today before the older copies are written; they are read once their dates are
        // shown.
        open();
        const QDate earlier = app_clock::today().addDays(-3);
        // Copies kept before their keys named the business: one of none, one of another business.
        Preferences().setString(bahan_pokok_copy::legacyItemsKey(earlier),
                                u"{\"Daging\":[{\"id\":\"USHABC-DAG001\",\"nama\":\"Ayam\",\"jumlah\":\"1\",\"satuan\":\"kg\",\"harga\":\"40000\"}]}"_s);
        Preferences().setString(bahan_pokok_copy::ownerKey(earlier.addDays(-1)), u"USH-ZZZ-ZZZ-009"_s);
        Preferences().setString(bahan_pokok_copy::legacyItemsKey(earlier.addDays(-1)),
                                u"{\"Rahasia\":[{\"id\":\"X\",\"nama\":\"Milik usaha lain\",\"jumlah\":\"\",\"satuan\":\"\",\"harga\":\"\"}]}"_s);

        // The picker offers 1 January 2024 to today; picking the day shown does nothing.
        QTimer::singleShot(0, this, [] {
            QTRY_VERIFY_WITH_TIMEOUT(shownTopLevel(u"bahanPokokDatePicker"_s), 3000);
            auto *calendar = shownTopLevel(u"bahanPokokDatePicker"_s)->findChild<QCalendarWidget *>();
            QCOMPARE(calendar->minimumDate(), QDate(2024, 1, 1));
            QCOMPARE(calendar->maximumDate(), app_clock::today());
            // Three days back is earlier, the day of the Daging copy.
            calendar->setSelectedDate(app_clock::today().addDays(-3));
            for (auto *b : shownTopLevel(u"bahanPokokDatePicker"_s)->findChildren<QPushButton *>())
                if (b->text() == u"Pilih")
                    b->click();
        });
        // The await runs the event loop in which the queued lambda finds the picker and presses
        // "Pilih".
        awaitTask(_page->pickDate());
        QCOMPARE(_page->tanggal(), earlier);
        QCOMPARE(ids(*_page, u"Daging"_s), QStringList{u"USHABC-DAG001"_s});
        // The stored "40000" is shown grouped as "40.000".
        QCOMPARE(screen()->section(u"Daging"_s)->cards()[0]->hargaField()->text(), u"40.000"_s);
        QVERIFY(screen()->datePill()->text().endsWith(QString::number(earlier.year())));

        awaitTask(_page->showDate(earlier.addDays(-1)));
        QVERIFY(_page->items().isEmpty());   // another business's copy is not shown
    }

    void saveButtonWidth_data()
    {
        // At 300 the button fills the column; at 500 and 800 it stays narrower, at 350 and 420.
        QTest::addColumn<qreal>("column");
        QTest::addColumn<qreal>("width");
        QTest::newRow("300") << 300.0 << 300.0;
        QTest::newRow("500") << 500.0 << 350.0;
        QTest::newRow("800") << 800.0 << 420.0;
    }
    void saveButtonWidth()
    {
        QFETCH(qreal, column);
        QFETCH(qreal, width);
        QCOMPARE(simpanButtonWidth(column), width);
    }

    void screenshots_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("desktop") << QSize(1280, 800);
        QTest::newRow("tablet") << QSize(820, 1180);
        QTest::newRow("phone") << QSize(390, 844);
    }
    void screenshots()
    {
        QFETCH(QSize, size);
        storeTodaysCopy();
        open(size);
        KategoriSection *sayur = screen()->section(u"Sayur"_s);
        QTest::mouseClick(sayur->findChild<QLabel *>(), Qt::LeftButton);   // the title opens the section
        QTest::keyClicks(sayur->cards()[0]->jumlahField(), u"2"_s);
        QTest::qWait(400);
        QVERIFY(sayur->isOpen());
        // Written under LORENTA_BUILD_DIR when that is set, else under the working directory.
        const QString dir = qEnvironmentVariable("LORENTA_BUILD_DIR", QDir::currentPath()) + u"/screenshots"_s;
        QVERIFY(QDir().mkpath(dir));
        const QImage img = _page->grab().toImage();
        QVERIFY(img.save(dir + u"/input_bahan_pokok_"_s + QString::fromLatin1(QTest::currentDataTag()) + u".png"_s));
        // Nothing sticks out sideways: the save button and the cards fit the window.
        const int right = screen()->saveButton()->mapTo(_page.get(), QPoint(screen()->saveButton()->width(), 0)).x();
        // The save button's right edge in page coordinates must stay within the window width; the
        // failure message carries the measured edge.
        QVERIFY2(right <= size.width(), qPrintable(QString::number(right)));
        BahanPokokCard *card = sayur->cards()[0];
        QVERIFY(card->mapTo(_page.get(), QPoint(card->width(), 0)).x() <= size.width());

        QTest::keyClicks(screen()->searchField(), u"ba"_s);
        // 400 ms outlasts the 250 ms search delay, so this grab shows the applied query.
        QTest::qWait(400);
        QVERIFY(_page->grab().toImage().save(dir + u"/input_bahan_pokok_search_"_s
                                             + QString::fromLatin1(QTest::currentDataTag()) + u".png"_s));
    }
};

QTEST_MAIN(InputBahanPokokPageTest)
#include "input_bahan_pokok_page.moc"
