// The net-profit input driven by its widgets over a scripted backend: the day's totals and stored
// fixed costs, the one call of a save, the period's preview, the money field, deleting a row, the
// leave check with a failing save, a failed fixed-cost load, and a late answer for another day.
#include "input_laba_bersih_page.h"
#include "input_laba_bersih_page_biaya.h"
#include "widget/date_pill.h"
#include "widget/leave_check_dialog.h"
#include "widget/money_field.h"
#include "widget/save_button.h"
#include "widget/section_card.h"
#include "shell/lorenta_app.h"
#include "widget/navigator.h"

#include "await_task.h"
#include "fake_rest.h"
#include "fake_session.h"
#include "toast_log.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QUuid>
#include <QTimer>
#include <QToolButton>

using namespace Qt::StringLiterals;
using namespace laba_bersih;

namespace {

// The business id that every profiles request is answered with, so the page under test has a
// business to read for.
const QString kUsaha = u"USH-TST-LBP-001"_s;

// Gives the ISO form, e.g. QDate(2025, 1, 10) gives "2025-01-10", which is the key of _stored and
// the tanggal of each recap row.
QString iso(QDate d)
{
    return d.toString(Qt::ISODate);
}

// The value of a filter on `column` ("eq.…", "gte.…") of a request.
QString filter(const FakeRestRequest &r, const QString &column, const QString &op)
{
    // Returns the first value of the column that starts with the operator and a dot, without that
    // prefix. For example, "eq.2025-01-10" with op "eq" gives mid(3), which is "2025-01-10". If
    // nothing matches, the result is empty, and answer treats that as a day with no stored row.
    for (const QString &v : r.values(column))
        if (v.startsWith(op + u'.'))
            return v.mid(op.size() + 1);
    return {};
}

// Clicks the button labelled `text` in the dialog named `name` as soon as it shows; records the
// dialog's title.
class DialogAnswer final : public QObject
{
public:
    // Polls every 10 ms instead of waiting on a signal. The timer also fires inside the event loop
    // the dialog runs, so the click lands while the code that opened the dialog is still waiting
    // on it.
    DialogAnswer(QString name, QString text) : _name(std::move(name)), _text(std::move(text))
    {
        connect(&_timer, &QTimer::timeout, this, [this] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (!w->isVisible() || w->objectName() != _name)
                    continue;
                for (QAbstractButton *b : w->findChildren<QAbstractButton *>())
                    if (b->text() == _text) {
                        // The title is kept before the click, and the timer is stopped, so each
                        // DialogAnswer clicks at most once and the test can poll title to know the
                        // dialog was answered.
                        title = w->windowTitle();
                        _timer.stop();
                        b->click();
                        return;
                    }
            }
        });
        _timer.start(10);
    }
    // This stays empty until a matching dialog and button have been found and clicked.
    QString title;

private:
    QString _name;
    QString _text;
    QTimer _timer;
};

} // namespace

// Drives InputLabaBersihPage through its widgets and public calls against a FakeRest whose answers
// come from the members below. init resets them before each test, and cleanup drops the page.
class InputLabaBersihPageTest : public QObject
{
    Q_OBJECT

    FakeRest *_rest = nullptr;
    // Built once in initTestCase and shared by every page. _page is rebuilt by openPage and
    // released in cleanup.
    std::unique_ptr<Backend> _db;
    std::unique_ptr<InputLabaBersihPage> _page;

    // What the scripted backend holds and how it answers.
    QHash<QString, QJsonObject> _stored;          // laba_bersih rows by day
    // Sets the reply delay in ms for a day's laba_bersih read. Days not listed answer at once,
    // because value() gives 0.
    QHash<QString, int> _storedDelayMs;           // a slow answer for a day
    // While this is set, every laba_bersih read answers 500, whatever the day.
    bool _failBiaya = false;
    QJsonArray _omzet, _hpp, _beban;              // recap rows
    // When this is set, the save RPC answers 400 with this text after _rpcDelayMs. It is still
    // recorded in _rpcCalls.
    std::optional<QString> _rpcFailure;
    int _rpcDelayMs = 0;
    // Holds the parsed body of each save RPC in arrival order, including the calls that fail.
    QList<QJsonObject> _rpcCalls;

    // Routes a request by the end of its path. "/rpc/simpan_laba_bersih" does not end in
    // "/laba_bersih", so the two branches never overlap. Any other path gets a 404 that names it.
    FakeRestReply answer(const FakeRestRequest &r)
    {
        const QString path = r.url.path();
        if (path.endsWith(u"/profiles"))
            return FakeRestReply::rows({QJsonObject{{u"id_usaha"_s, kUsaha}}});
        if (path.endsWith(u"/laba_bersih")) {
            if (_failBiaya)
                return FakeRestReply::error(500, u"koneksi terputus"_s);
            const QString day = filter(r, u"tanggal"_s, u"eq"_s);
            // Reads the delay for the eq-filtered day; this is 0 when the day has no entry.
            const int delay = _storedDelayMs.value(day);
            // A stored day answers with its one row, and any other day answers with an empty
            // array. Both wait for that day's delay.
            return _stored.contains(day) ? FakeRestReply::rows({_stored.value(day)}, delay)
                                         : FakeRestReply::rows({}, delay);
        }
        if (path.endsWith(u"/rekap_omzet_harian"))
            return FakeRestReply::rows(_omzet);
        if (path.endsWith(u"/rekap_bahan_pokok"))
            return FakeRestReply::rows(_hpp);
        if (path.endsWith(u"/rekap_beban_usaha_harian"))
            return FakeRestReply::rows(_beban);
        if (path.endsWith(u"/rpc/simpan_laba_bersih")) {
            // The JSON body of the call is parsed once and used for both the record and the reply.
            const QJsonObject args = QJsonDocument::fromJson(r.body).object();
            _rpcCalls << args;
            if (_rpcFailure)
                return FakeRestReply::error(400, *_rpcFailure, _rpcDelayMs);
            // On success the body is the number of p_rows as text, so one day sent gives "1".
            return {200, QByteArray::number(args.value(u"p_rows"_s).toArray().size()), _rpcDelayMs};
        }
        return FakeRestReply::error(404, u"unknown "_s + path);
    }

    // Builds a fresh page for the day, shows it at the given width and 1000 high, and waits up to
    // 5 s for ready. Tests that assert on widths pass a narrower width.
    void openPage(QDate day, int width = 900)
    {
        _page = std::make_unique<InputLabaBersihPage>(day.startOfDay(), *_db);
        QSignalSpy ready(_page.get(), &InputLabaBersihPage::ready);
        _page->resize(width, 1000);
        _page->show();
        QVERIFY(QTest::qWaitForWindowExposed(_page.get()));
        QVERIFY(ready.wait(5000));
        // Lets the display take in the answers that arrived with ready before the test reads
        // labels.
        QTest::qWait(20);   // the display reads answer
    }

    template<typename T = QWidget>
    T *child(const QString &name) const
    {
        // Finds a descendant by objectName. It returns null when there is none, and callers
        // dereference the result directly.
        return _page->findChild<T *>(name);
    }
    QString shown(const QString &name) const { return child<QLabel>(name)->text(); }
    // The start pill, then the end pill.
    DatePill *pill(int index) const
    {
        QList<DatePill *> pills = _page->findChildren<DatePill *>();
        // Widgets are found in no set order, so sorting by x puts the start pill at index 0 and
        // the end pill at 1. value() gives null for an index past the end.
        std::sort(pills.begin(), pills.end(), [](DatePill *a, DatePill *b) { return a->x() < b->x(); });
        return pills.value(index);
    }

    QList<BiayaCard *> cards() const
    {
        // Lets pending show and hide events run, so isHidden reflects cards that were just added
        // or deleted.
        QTest::qWait(1);   // new cards show, removed ones go
        QList<BiayaCard *> out;
        for (BiayaCard *c : _page->findChildren<BiayaCard *>())
            if (!c->isHidden())
                out << c;
        // Sorting by y makes index 0 the top row, matching the order the tests type into.
        std::sort(out.begin(), out.end(), [](BiayaCard *a, BiayaCard *b) { return a->y() < b->y(); });
        return out;
    }

    void choose(QComboBox *box, const QString &item)
    {
        const int i = box->findText(item);
        // Fails the test with the missing item's text if the box has no such entry.
        QVERIFY2(i >= 0, qPrintable(item));
        box->setCurrentIndex(i);
        // setCurrentIndex does not emit activated, because Qt emits that only on user interaction.
        // Emitting it here makes the page react as if a user had picked the item.
        emit box->activated(i);
    }

    int rpcCount() const { return int(_rpcCalls.size()); }

    // Requests for a path since `from`.
    int requestsTo(const QString &suffix, qsizetype from = 0) const
    {
        int n = 0;
        for (qsizetype i = from; i < _rest->requests().size(); ++i)
            n += _rest->requests()[i].url.path().endsWith(suffix) ? 1 : 0;
        return n;
    }

private slots:
    void initTestCase()
    {
        _rest = new FakeRest(this);
        // Every request goes to answer, so a test changes replies just by setting the members
        // before acting.
        _rest->setHandler([this](const FakeRestRequest &r) { return answer(r); });
        _db = signedInFakeClient(_rest->url());
    }

    // Qt Test calls this before each test function and each data row, so no scripted answer
    // carries over between cases.
    void init()
    {
        _stored.clear();
        _storedDelayMs.clear();
        _failBiaya = false;
        _omzet = _hpp = _beban = QJsonArray();
        _rpcFailure.reset();
        _rpcDelayMs = 0;
        _rpcCalls.clear();
    }

    void cleanup()
    {
        // The page goes first. The wait then lets replies still in flight, such as delayed
        // laba_bersih reads, arrive with no page to fill.
        _page.reset();
        QTest::qWait(30);   // late answers reach no page
    }

    // Worked totals: 1,000,000 sales minus 400,000 HPP gives 600,000 gross. The beban is stored as
    // -150,000 and shown as 150,000. Taking that and the stored sewa of 100,000 from the gross
    // leaves 350,000 net.
    void aDayShowsItsTotalsAndSavesInOneCall()
    {
        const QDate day(2025, 1, 10);
        _omzet = {QJsonObject{{u"tanggal"_s, iso(day)}, {u"total_omzet"_s, 1000000}}};
        _hpp = {QJsonObject{{u"tanggal"_s, iso(day)}, {u"total"_s, 400000}}};
        _beban = {QJsonObject{{u"tanggal"_s, iso(day)}, {u"total_beban_usaha"_s, -150000}}};
        _stored.insert(iso(day), QJsonObject{{u"sewa_penyusutan"_s, 100000}, {u"servis_kantor"_s, 0},
                                             {u"nilai_biaya_lain"_s, 0}, {u"biaya_lain"_s, u""_s}});
        openPage(day);

        QCOMPARE(shown(u"infoPenjualan"_s), u"Rp 1.000.000"_s);
        QCOMPARE(shown(u"infoHpp"_s), u"Rp 400.000"_s);
        QCOMPARE(shown(u"infoLabaKotor"_s), u"Rp 600.000"_s);
        QCOMPARE(shown(u"infoBebanUsaha"_s), u"Rp 150.000"_s);
        QCOMPARE(shown(u"infoLabaBersih"_s), u"Rp 350.000"_s);
        QCOMPARE(cards().size(), 1);
        QCOMPARE(cards()[0]->nominalField()->text(), u"100.000"_s);
        // Values loaded from the backend do not count as a change.
        QVERIFY(!_page->isDirty());
        QVERIFY(!pill(1)->isEnabled());   // dimmed in mode harian
        QVERIFY(child<QPushButton>(u"lihatLaporan"_s)->isEnabled());
        QCOMPARE(pill(0)->value(), u"10 Jan 2025"_s);

        // Two presses while the save runs: one save, the three reads and that of the newest save of
        // the day side by side, then one call.
        _rpcDelayMs = 150;
        // Taken before the first click, so the checks below count only the requests that belong to
        // the save.
        const qsizetype before = _rest->requests().size();
        ToastLog toasts;
        auto *button = child<SaveButton>(u"simpanButton"_s);
        QTest::mouseClick(button->button(), Qt::LeftButton);
        QVERIFY(button->isBusy());
        QCOMPARE(button->busyLabel(), u"Menyimpan Laporan..."_s);
        // A second save asked for while the first is still busy returns false at once and sends
        // nothing.
        QVERIFY(!awaitTask(_page->saveLaporan()));   // refused while the first runs
        QVERIFY(QTest::qWaitFor([&] { return !_page->isSaving(); }, 5000));
        QCOMPARE(toasts.messages, QStringList{u"Tersimpan untuk 1 hari"_s});
        QCOMPARE(rpcCount(), 1);
        // The five requests are the three recap reads, the laba_bersih read, and the single RPC.
        QCOMPARE(_rest->requests().size() - before, 5);
        for (const QString &recap : {u"/rekap_omzet_harian"_s, u"/rekap_bahan_pokok"_s, u"/rekap_beban_usaha_harian"_s,
                                     u"/laba_bersih"_s})
            QCOMPARE(requestsTo(recap, before), 1);
        const QJsonObject args = _rpcCalls[0];
        // Each save carries an id that must parse as a UUID.
        QVERIFY(!QUuid::fromString(args[u"p_id_simpan"_s].toString()).isNull());
        QCOMPARE(args[u"p_versi"_s].toInteger(), qint64(0));   // no save of the day read
        QCOMPARE(args[u"p_tanggal_awal"_s].toString(), iso(day));
        QCOMPARE(args[u"p_tanggal_akhir"_s].toString(), iso(day));
        const QJsonObject row = args[u"p_rows"_s].toArray().at(0).toObject();
        QCOMPARE(row[u"total_laba_bersih"_s].toInteger(), qint64(350000));
        QCOMPARE(row[u"beban_usaha"_s].toInteger(), qint64(150000));
        QCOMPARE(row[u"sewa_penyusutan"_s].toInteger(), qint64(100000));
    }

    // The period runs from 1 to 3 Jan, which is 3 days, so each fixed cost is divided by 3. Sewa
    // 300,000 becomes 100,000, the named "Air" row at 60,000 counts as Lain 20,000, and Servis
    // 30,000 becomes 10,000. With no recap rows, the net is 0 minus 390,000.
    void aPeriodShowsItsPreviewAndRefusesAReversedRange()
    {
        openPage(QDate(2025, 1, 1));
        QTest::mouseClick(child<QPushButton>(u"modePeriode"_s), Qt::LeftButton);
        QTest::qWait(10);
        QCOMPARE(_page->mode(), InputMode::periode);
        QVERIFY(pill(1)->isEnabled());
        QCOMPARE(pill(0)->label(), u"Tanggal Awal"_s);
        QVERIFY(child(u"previewCard"_s)->isVisible());
        awaitTask(_page->setEndDate(QDate(2025, 1, 3)));

        QTest::keyClicks(cards()[0]->nominalField(), u"300000"_s);
        QTest::mouseClick(child<QPushButton>(u"tambahBiaya"_s), Qt::LeftButton);
        QTest::keyClicks(cards()[1]->namaField(), u"Air"_s);
        QTest::keyClicks(cards()[1]->nominalField(), u"60000"_s);
        QTest::mouseClick(child<QPushButton>(u"tambahBiaya"_s), Qt::LeftButton);
        choose(cards()[2]->jenisBox(), u"Servis Kantor"_s);
        // Choosing Servis Kantor hides the name field of that row.
        QVERIFY(!cards()[2]->namaField()->isVisible());
        QTest::keyClicks(cards()[2]->nominalField(), u"30000"_s);
        QCOMPARE(shown(u"previewText"_s),
                 u"Rentang: 1 Jan 2025 — 3 Jan 2025 • 3 hari • Estimasi per-hari: Sewa Rp 100.000, Servis Rp 10.000, "
                 u"Lain Rp 20.000"_s);
        QCOMPARE(shown(u"infoLabaBersih"_s), u"-Rp 390.000"_s);
        QVERIFY(_page->isDirty());

        ToastLog toasts;
        // Moving the start to 4 Jan puts it after the end of 3 Jan, which gives 0 days in the
        // preview.
        awaitTask(_page->setStartDate(QDate(2025, 1, 4)));   // rows reset, totals zero, clean
        QVERIFY(!_page->isDirty());
        QCOMPARE(_page->items(), defaultItems());
        QCOMPARE(shown(u"previewText"_s),
                 u"Rentang: 4 Jan 2025 — 3 Jan 2025 • 0 hari • Estimasi per-hari: Sewa Rp 0, Servis Rp 0, Lain Rp 0"_s);
        // A reversed range is refused before any RPC, and the reason is shown as a toast.
        QVERIFY(!awaitTask(_page->saveLaporan()));
        QCOMPARE(toasts.messages, QStringList{u"Rentang tanggal tidak valid"_s});
        QCOMPARE(rpcCount(), 0);
    }

    // The field drops non-digits and groups thousands with dots, so "1a2b3c4" shows as "1.234".
    // The long input loses its two leading zeros and keeps 15 digits, 712345678901234.
    void theAmountFieldKeepsDigitsAndFifteenAtMost()
    {
        openPage(QDate(2025, 2, 1));
        MoneyField *field = cards()[0]->nominalField();
        QTest::keyClicks(field, u"1a2b3c4"_s);
        QCOMPARE(field->text(), u"1.234"_s);
        QVERIFY(_page->isDirty());
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        QCOMPARE(field->text(), QString());
        QVERIFY(!_page->isDirty());   // typed and emptied again: nothing to ask about
        QTest::keyClicks(field, u"0071234567890123456"_s);
        QCOMPARE(field->text(), u"712.345.678.901.234"_s);   // leading zeros gone, a 16th digit refused
        QCOMPARE(_page->items()[0].nominal, qint64(712345678901234));
    }

    // The name typed with spaces around it, " Air ", appears trimmed in the dialog title.
    // Answering Batal keeps both rows, and Hapus removes the second row.
    void deletingARowAsksByItsName()
    {
        openPage(QDate(2025, 2, 2));
        _page->addBiaya();
        QVERIFY(!_page->isDirty());   // an empty row is no change
        QTest::keyClicks(cards()[1]->namaField(), u" Air "_s);
        QVERIFY(_page->isDirty());
        {
            // This answer lives in its own scope, so it is destroyed before the Hapus answer
            // starts polling. Two live pollers for the same dialog name would race to click.
            DialogAnswer no(u"confirmDialog"_s, u"Batal"_s);
            QTest::mouseClick(cards()[1]->deleteButton(), Qt::LeftButton);
            QVERIFY(QTest::qWaitFor([&] { return !no.title.isEmpty(); }, 3000));
            QCOMPARE(no.title, u"Hapus Biaya \"Air\"?"_s);
            // Gives the dialog time to close before the next click opens it again.
            QTest::qWait(20);
        }
        QCOMPARE(cards().size(), 2);
        DialogAnswer yes(u"confirmDialog"_s, u"Hapus"_s);
        QTest::mouseClick(cards()[1]->deleteButton(), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return cards().size() == 1; }, 3000));
        QVERIFY(!_page->isDirty());   // what is left holds nothing
    }

    // Tab walks the cost rows top to bottom and only then reaches "Tambah Biaya" below them, also
    // for rows made after the page was built.
    void tabTakesTheRowsBeforeTheAddButton()
    {
        openPage(QDate(2025, 2, 2));
        _page->addBiaya();
        _page->addBiaya();
        const QList<BiayaCard *> rows = cards();
        QCOMPARE(rows.size(), 3);
        // Each card's expected order is its type box, its delete button, its name field only when
        // visible, and then its amount field. After all cards comes the add button.
        QList<QWidget *> expected;
        for (BiayaCard *card : rows) {
            expected << card->jenisBox() << card->deleteButton();
            if (card->namaField()->isVisible())
                expected << card->namaField();
            expected << card->nominalField();
        }
        expected << child(u"tambahBiaya"_s);
        // The window is activated so that Tab really moves keyboard focus. The walk stops at the
        // expected count, so a wrong order shows up in the compare.
        _page->activateWindow();
        rows.first()->jenisBox()->setFocus(Qt::TabFocusReason);
        QList<QWidget *> walked{QApplication::focusWidget()};
        while (walked.size() < expected.size()) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            walked << QApplication::focusWidget();
        }
        QCOMPARE(walked, expected);
    }

    // There is one row per answer to the leave dialog. A save is made only for "Simpan sekarang",
    // and a failing save keeps the page.
    void leaveCheckKeepsThePageWhenTheSaveFails_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("failing");
        QTest::addColumn<bool>("leaves");
        QTest::addColumn<QStringList>("toasts");
        QTest::newRow("Batal") << u"Batal"_s << false << false << QStringList{};
        QTest::newRow("Tinggalkan") << u"Tinggalkan"_s << false << true << QStringList{};
        QTest::newRow("Simpan sekarang, the save fails")
            << u"Simpan sekarang"_s << true << false << QStringList{u"Gagal menyimpan (DB): Rentang tidak boleh"_s};
        QTest::newRow("Simpan sekarang, the save succeeds")
            << u"Simpan sekarang"_s << false << true << QStringList{u"Tersimpan untuk 1 hari"_s};
    }
    void leaveCheckKeepsThePageWhenTheSaveFails()
    {
        QFETCH(QString, answer);
        QFETCH(bool, failing);
        QFETCH(bool, leaves);
        QFETCH(QStringList, toasts);
        openPage(QDate(2025, 2, 3));
        if (failing)
            _rpcFailure = u"Rentang tidak boleh"_s;
        QTest::keyClicks(cards()[0]->nominalField(), u"5000"_s);
        ToastLog log;
        DialogAnswer reply(QString::fromLatin1(kLeaveCheckDialogName), answer);
        // confirmLeaveIfDirty resolves true when the page may be left. The dialog is found by
        // kLeaveCheckDialogName.
        QCOMPARE(awaitTask(_page->confirmLeaveIfDirty()), leaves);
        QCOMPARE(log.messages, toasts);
        QCOMPARE(rpcCount(), answer == u"Simpan sekarang" ? 1 : 0);
        // The page stays dirty in every case except a successful save.
        QCOMPARE(_page->isDirty(), !(answer == u"Simpan sekarang" && !failing));
        QCOMPARE(cards()[0]->nominalField()->text(), u"5.000"_s);   // the input stays
    }

    // When the laba_bersih read fails, the failure is shown as a toast, fixedCostsLoaded stays
    // false, and saves are refused until Tampilkan loads the costs.
    void aFailedFixedCostLoadRefusesTheSaveUntilShown()
    {
        _failBiaya = true;
        ToastLog toasts;
        openPage(QDate(2025, 2, 4));
        QVERIFY(toasts.waitFor(1));
        QVERIFY2(toasts.messages[0].startsWith(u"Gagal memuat biaya tetap: "_s), qPrintable(toasts.messages[0]));
        QVERIFY(!_page->fixedCostsLoaded());
        QTest::keyClicks(cards()[0]->nominalField(), u"1"_s);
        QVERIFY(!awaitTask(_page->saveLaporan()));
        QCOMPARE(toasts.messages.last(), u"Biaya tetap tanggal ini belum termuat. Tekan Tampilkan dulu."_s);
        QCOMPARE(rpcCount(), 0);

        _failBiaya = false;
        _stored.insert(u"2025-02-04"_s, QJsonObject{{u"sewa_penyusutan"_s, 0}, {u"servis_kantor"_s, 25000},
                                                    {u"nilai_biaya_lain"_s, 0}, {u"biaya_lain"_s, u"Parkir"_s}});
        QTest::mouseClick(child<QPushButton>(u"tampilkan"_s), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return _page->fixedCostsLoaded(); }, 3000));
        // In the stored row, sewa at 0 gives no item. Servis gives an item at 25,000, and the
        // named Parkir gives an item even at 0.
        QCOMPARE(_page->items(), (QList<BiayaItem>{{JenisBiaya::servis, {}, 25000}, {JenisBiaya::lainnya, u"Parkir"_s, 0}}));
        QCOMPARE(cards()[0]->nominalField()->text(), u"25.000"_s);
        QCOMPARE(cards()[1]->nominalField()->text(), QString());
        QVERIFY(!_page->isDirty());
        QVERIFY(awaitTask(_page->saveLaporan()));
        QCOMPARE(rpcCount(), 1);
    }

    // The reply for 2 Mar is delayed 300 ms, while 3 Mar answers at once. After both finish, the
    // form shows 3 Mar's sewa of 222, the day chosen last.
    void aLateAnswerForAnotherDayNeverFillsTheForm()
    {
        openPage(QDate(2025, 3, 1));
        const auto costs = [](qint64 sewa) {
            return QJsonObject{{u"sewa_penyusutan"_s, sewa}, {u"servis_kantor"_s, 0}, {u"nilai_biaya_lain"_s, 0},
                               {u"biaya_lain"_s, u""_s}};
        };
        _stored.insert(u"2025-03-02"_s, costs(111));
        _storedDelayMs.insert(u"2025-03-02"_s, 300);
        _stored.insert(u"2025-03-03"_s, costs(222));
        auto slow = _page->setStartDate(QDate(2025, 3, 2));
        awaitTask(_page->setStartDate(QDate(2025, 3, 3)));
        awaitTask(std::move(slow));
        // Leaves room for any handling that follows the slow reply.
        QTest::qWait(50);
        QCOMPARE(_page->items(), (QList<BiayaItem>{{JenisBiaya::sewa, {}, 222}}));
        QVERIFY(_page->fixedCostsLoaded());
    }

    // At 380 or less the button takes the full width, as 300 and 380 show. Above 380 it takes 70
    // percent: 500 gives 350, 600 gives 420, and 381 gives 266.7, which qRound makes 267.
    void theSaveButtonFollowsTheWidth_data()
    {
        QTest::addColumn<int>("available");
        QTest::addColumn<int>("width");
        QTest::newRow("500") << 500 << 350;
        QTest::newRow("600") << 600 << 420;
        QTest::newRow("300") << 300 << 300;
        QTest::newRow("380") << 380 << 380;
        QTest::newRow("381") << 381 << 267;
    }
    void theSaveButtonFollowsTheWidth()
    {
        QFETCH(int, available);
        QFETCH(int, width);
        QCOMPARE(qRound(simpanButtonWidth(available)), width);
    }

    void aNarrowPageSaysLessWhileSaving()
    {
        // A page 340 wide keeps the card's inner width under 380, so the button fills it.
        openPage(QDate(2025, 3, 4), 340);
        auto *card = child<SectionCard>(u"sectionCard"_s);
        auto *button = child<SaveButton>(u"simpanButton"_s);
        QVERIFY(card->innerWidth() < 380);
        QCOMPARE(button->width(), card->innerWidth());
        _rpcDelayMs = 200;
        ToastLog toasts;
        // The 200 ms RPC delay keeps the button busy long enough to read its shorter label.
        auto save = _page->saveLaporan();
        QVERIFY(button->isBusy());
        QCOMPARE(button->busyLabel(), u"Menyimpan..."_s);
        QVERIFY(awaitTask(std::move(save)));
        QVERIFY(!button->isBusy());
    }

    // The page in the application's window at three sizes, written under screenshots/ for review;
    // nothing reaches past the window's width.
    void looksAtThreeSizes_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("periode");
        QTest::newRow("desktop") << QSize(1280, 800) << false;
        QTest::newRow("tablet") << QSize(820, 1180) << true;
        QTest::newRow("phone") << QSize(390, 844) << true;
    }
    // The desktop row stays in harian mode. The other rows switch to periode from 1 to 10 Jan, add
    // two rows of 3,000,000 and 450,000, and fetch again before the grab.
    void looksAtThreeSizes()
    {
        QFETCH(QSize, size);
        QFETCH(bool, periode);
        const QDate day(2025, 1, 10);
        _omzet = {QJsonObject{{u"tanggal"_s, iso(day)}, {u"total_omzet"_s, 12500000}}};
        _hpp = {QJsonObject{{u"tanggal"_s, iso(day)}, {u"total"_s, 4350000}}};
        _beban = {QJsonObject{{u"tanggal"_s, iso(day)}, {u"total_beban_usaha"_s, -1150000}}};
        _stored.insert(iso(day), QJsonObject{{u"sewa_penyusutan"_s, 1500000}, {u"servis_kantor"_s, 250000},
                                             {u"nilai_biaya_lain"_s, 75000}, {u"biaya_lain"_s, u"Parkir"_s}});
        LorentaApp app;
        app.window()->resize(size);
        app.window()->show();
        QVERIFY(QTest::qWaitForWindowExposed(app.window()));
        auto *page = new InputLabaBersihPage(day.startOfDay(), *_db);
        QSignalSpy ready(page, &InputLabaBersihPage::ready);
        app.nav().push(page);
        QVERIFY(ready.wait(5000));
        if (periode) {
            awaitTask(page->setMode(InputMode::periode));
            awaitTask(page->setStartDate(QDate(2025, 1, 1)));
            awaitTask(page->setEndDate(day));
            for (const char *digits : {"3000000", "450000"}) {
                page->addBiaya();
                QTest::qWait(1);
                QList<BiayaCard *> list = page->findChildren<BiayaCard *>();
                // Rows are gathered the same way as in cards(), because this page is not _page.
                list.removeIf([](BiayaCard *c) { return c->isHidden(); });
                std::sort(list.begin(), list.end(), [](BiayaCard *a, BiayaCard *b) { return a->y() < b->y(); });
                QTest::keyClicks(list.last()->nominalField(), QString::fromLatin1(digits));
            }
            awaitTask(page->runFetch());
        }
        QTest::qWait(150);
        // Files go under LORENTA_BUILD_DIR when it is set, otherwise under the current directory,
        // named by data tag, e.g. input_laba_bersih_phone.png.
        const QString dir = qEnvironmentVariable("LORENTA_BUILD_DIR", QDir::currentPath()) + u"/screenshots"_s;
        QVERIFY(QDir().mkpath(dir));
        const QString path = dir + u"/input_laba_bersih_"_s + QString::fromLatin1(QTest::currentDataTag()) + u".png"_s;
        QVERIFY(app.window()->grab().save(path));
        auto *scroll = page->findChild<QScrollArea *>();
        // A horizontal maximum of 0 means the content fits the window's width.
        QCOMPARE(scroll->horizontalScrollBar()->maximum(), 0);
    }
};

// QTEST_MAIN creates the application and runs the private slots. The moc include is needed because
// the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(InputLabaBersihPageTest)
#include "input_laba_bersih_page.moc"
