// The stock page driven through its widgets over a scripted backend: a day's rows and values, the
// cells' typing rule, the save and its checks, failed and overtaken loads, the leave check that
// goes on only after a successful save, and "Lihat Laporan".
#include "input_pbp.h"
#include "input_pbp_model.h"
#include "input_pbp_screen.h"
#include "widget/date_pill.h"
#include "widget/leave_check_dialog.h"
#include "widget/navigator.h"
#include "widget/save_button.h"
#include "widget/top_toast.h"
#include "widget/wide_table.h"

#include "backend/backend.h"
#include "fake_rest.h"
#include "format.h"
#include "model/period.h"
#include "preferences.h"
#include "ui_probe.h"
#include "test_clock.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using Col = StokTableModel::Column;

namespace {

// Business id handed to the page; the tests check it comes back as "p_id_usaha" in every save and
// as the idUsaha argument of the report route.
const QString kUsaha = u"USH-TST-STK-001"_s;

// Parses a literal into an array; text that is not a JSON array gives an empty array rather than
// failing.
QJsonArray json(const char *text)
{
    return QJsonDocument::fromJson(text).array();
}

// The worked example on every day but yesterday: Tomat bought 6 at 12.500 over the layers 3 at
// 12.000 and 5 at 13.000 with a snapshot of 8, and cabai carried with 2.5 in stock.
const char *kPurchases =
    R"([{"id": 11, "id_bahan": "TOM", "nama_bahan": "Tomat", "jenis": "Sayur", "jumlah": 6, "satuan": "kg", "harga": 12500}])";
// Opening rows keyed by id_bahan: "sebelum" carries the stock left from before and "lapisan" the
// priced layers that make up its value.
const char *kOpenings = R"([
  {"id_bahan": "TOM", "sebelum": {"kategori": "Sayur", "nama_bahan": "Tomat", "satuan": "kg", "stok_akhir": 8},
   "tersimpan": null, "lapisan": [{"jumlah": 3, "harga": 12000}, {"jumlah": 5, "harga": 13000}], "kurang": 0},
  {"id_bahan": "CAB", "sebelum": {"kategori": "Sayur", "nama_bahan": "cabai", "satuan": "ons", "stok_akhir": 2.5},
   "tersimpan": null, "lapisan": [{"jumlah": 2.5, "harga": 40000}], "kurang": 0}
])";
// Yesterday: only Bayam, bought 2 at 5.000.
const char *kPurchasesYesterday =
    R"([{"id": 21, "id_bahan": "BYM", "nama_bahan": "Bayam", "jenis": "Sayur", "jumlah": 2, "satuan": "ikat", "harga": 5000}])";

// Polls the top-level widgets for up to five seconds for a visible leave-check dialog and returns
// null on timeout, so the caller's answer() turns a missing dialog into a failure.
QDialog *waitForLeaveDialog()
{
    QDialog *found = nullptr;
    (void)QTest::qWaitFor([&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String(kLeaveCheckDialogName) && w->isVisible())
                found = qobject_cast<QDialog *>(w);
        return found != nullptr;
    }, 5000);
    return found;
}

// Clicks the first button whose text equals the label. QVERIFY and QFAIL return only from this
// helper, so the calling test goes on after such a failure.
void answer(QDialog *dialog, const QString &label)
{
    QVERIFY(dialog);
    for (QAbstractButton *b : dialog->findChildren<QAbstractButton *>())
        if (b->text() == label) {
            b->click();
            return;
        }
    QFAIL(qPrintable(u"no button "_s + label));
}

} // namespace

// Each test gets a fresh fake server, backend, navigator and page from init(), and cleanup() tears
// them all down again.
class InputPBPTest : public QObject
{
    Q_OBJECT

    FakeRest *_rest = nullptr;
    // Outlives the page only until cleanup(), which resets it after the stack and page are gone.
    std::unique_ptr<Backend> _backend;
    // Owns the navigator and every pushed page, so deleting it in cleanup() removes the page too.
    QStackedWidget *_stack = nullptr;
    // Parented to the stack, so it goes with it.
    Navigator *_nav = nullptr;
    InputPBP *_page = nullptr;

    // Per-test knobs of the scripted backend.
    int _openingDelayToday = 0;
    // When set, every stok_pembuka call answers 500 before any date check.
    bool _openingFails = false;
    // Any value but 200 makes simpan_laporan_stok answer an error with that status.
    int _saveStatus = 200;
    // Milliseconds added to each save reply, failed or not.
    int _saveDelay = 0;
    // Every save body in order, recorded before the status is applied, so refused saves are
    // counted too.
    QList<QJsonObject> _saves;
    QTemporaryDir _prefs;   // a save's outcome is kept there until it is known
    QStringList _opened;   // what "Lihat Laporan" reached: "key|idUsaha"

    // ISO dates from the app clock, compared with request filters and save bodies.
    QString today() const { return isoDate(app_clock::today()); }
    QString yesterday() const { return isoDate(app_clock::today().addDays(-1)); }

    // Routes each request by the end of its path. Purchases and openings return yesterday's data
    // only for yesterday's date; any other date, or none at all, gets the worked example. Any
    // unknown path gets a 404.
    FakeRestReply serve(const FakeRestRequest &r)
    {
        const QString path = r.url.path();
        if (path.endsWith(u"/bahan_pokok_kategori_v"_s))
            return FakeRestReply::rows(json(R"([{"jenis": "Sayur"}, {"jenis": "Bumbu"}])"));
        if (path.endsWith(u"/bahan_pokok"_s)) {
            // The day filter is a "tanggal=eq.<date>" query value; a request without it falls to
            // the worked example.
            const bool kemarin = r.values(u"tanggal"_s).contains(u"eq."_s + yesterday());
            return FakeRestReply::rows(json(kemarin ? kPurchasesYesterday : kPurchases));
        }
        // The RPC calls carry their arguments in a JSON body; for a plain GET this is an empty
        // object.
        const QJsonObject body = QJsonDocument::fromJson(r.body).object();
        if (path.endsWith(u"/rpc/stok_pembuka"_s)) {
            if (_openingFails)
                return FakeRestReply::error(500, u"koneksi terputus"_s);
            const bool kemarin = body.value(u"p_tanggal"_s).toString() == yesterday();
            // Yesterday's answer is never delayed, which lets it overtake a delayed answer for
            // today.
            return FakeRestReply::rows(kemarin ? QJsonArray{} : json(kOpenings), kemarin ? 0 : _openingDelayToday);
        }
        if (path.endsWith(u"/rpc/simpan_laporan_stok"_s)) {
            // Recorded first, so a refused save still shows up in _saves.
            _saves.append(body);
            if (_saveStatus != 200)
                return FakeRestReply::error(_saveStatus, u"simpan ditolak"_s, _saveDelay);
            // A success body with one saved row, an empty version map and no conflicts.
            return FakeRestReply{200, "{\"disimpan\": 1, \"versi\": {}, \"bentrok\": []}", _saveDelay};
        }
        if (path.endsWith(u"/rpc/status_simpan_stok"_s))
            return FakeRestReply{200, "null"};   // a refused save was not applied
        return FakeRestReply::error(404, u"unknown"_s);
    }

    InputPBPScreen *screen() const { return _page->screen(); }
    QTableView *view() const { return screen()->table()->view(); }

    // Display text of a cell as the view's model gives it, so the row numbers follow what the
    // search leaves shown.
    QString cell(int row, int column) const
    {
        return view()->model()->index(row, column).data().toString();
    }
    // Collects the columns Nama through Satuan in enum order, seven texts: name, opening,
    // purchase, usage, closing, value, unit.
    QStringList rowTexts(int row) const
    {
        QStringList out;
        for (int c = Col::Nama; c <= Col::Satuan; ++c)
            out << cell(row, c);
        return out;
    }

    // The spy is made before the click so a load that finishes during it is still caught.
    void waitForLoad(QPushButton *trigger)
    {
        QSignalSpy done(_page, &InputPBP::loadFinished);
        trigger->click();
        QVERIFY(done.wait(5000));
    }
    // setCurrentIndex alone does not emit activated, which is only emitted for user choices, so it
    // is emitted by hand to make the page react as to a real choice.
    void chooseKategori(const QString &kategori)
    {
        QComboBox *box = screen()->kategoriBox();
        const int i = box->findText(kategori);
        QVERIFY2(i >= 0, qPrintable(kategori));
        QSignalSpy done(_page, &InputPBP::loadFinished);
        box->setCurrentIndex(i);
        emit box->activated(i);
        QVERIFY(done.wait(5000));
    }
    // Today's Sayur: the worked example on screen.
    void openTodaysSayur()
    {
        // The category is chosen after the day, whose load decides which categories are offered.
        waitForLoad(screen()->presetButton(u"today"_s));
        chooseKategori(u"Sayur"_s);
    }

    // A tap on a cell opens its editor with the whole text taken.
    QLineEdit *tapCell(int row, int column)
    {
        // Scrolls first so the cell's rectangle lies inside the viewport before the click at its
        // center.
        view()->scrollTo(view()->model()->index(row, column));
        const QRect rect = view()->visualRect(view()->model()->index(row, column));
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, rect.center());
        QLineEdit *editor = nullptr;
        (void)QTest::qWaitFor([&] {
            editor = view()->findChild<QLineEdit *>(u"stokCellEditor"_s);
            return editor && editor->isVisible() && editor->hasSelectedText();
        }, 2000);
        return editor;
    }
    void typeInto(int row, int column, const QString &keys)
    {
        // The keys replace the selected text rather than append to it.
        QLineEdit *editor = tapCell(row, column);
        QVERIFY(editor);
        QTest::keyClicks(editor, keys);
    }

private slots:
    // Resets every per-test knob and rebuilds the fake server and the backend pointed at it, with
    // no session kept, refreshed or restored.
    void init()
    {
        test_clock::hold();
        Preferences::setDefaultPath(_prefs.filePath(u"prefs.ini"_s));
        _openingDelayToday = 0;
        _openingFails = false;
        _saveStatus = 200;
        _saveDelay = 0;
        _saves.clear();
        _opened.clear();
        // Parented to the test object but deleted by hand in cleanup(), so every test starts with
        // no recorded requests.
        _rest = new FakeRest(this);
        _rest->setHandler([this](const FakeRestRequest &r) { return serve(r); });
        BackendOptions o;
        o.url = _rest->url();
        o.anonKey = u"anon"_s;
        o.persistSession = false;
        o.autoRefresh = false;
        o.restoreSession = false;
        _backend = std::make_unique<Backend>(o);

        // The navigator starts at a dashboard label and then the page, a depth of two; opening the
        // report makes three.
        _stack = new QStackedWidget;
        _nav = new Navigator(_stack, _stack);
        // The only route: it records "laporan_stok|<idUsaha>" and pushes a placeholder label.
        _nav->setDestinations({{u"laporan_stok"_s, [this](Navigator &n, const QVariantMap &args) {
                                    _opened << u"laporan_stok|"_s + args.value(u"idUsaha"_s).toString();
                                    n.push(new QLabel(u"Laporan"_s));
                                }}});
        _nav->push(new QLabel(u"Dashboard"_s));
        _page = new InputPBP(kUsaha, *_backend);
        // Spied before the push because the page may start its first load as soon as it is shown;
        // count() > 0 accepts a load that already finished.
        QSignalSpy loaded(_page, &InputPBP::loadFinished);
        _nav->push(_page);
        _stack->resize(1280, 900);
        _stack->show();
        QVERIFY(QTest::qWaitForWindowExposed(_stack));
        QVERIFY(loaded.count() > 0 || loaded.wait(5000));
    }
    // Toasts under the stack are deleted first; the stack and page go before the backend they were
    // built on, and the server last.
    void cleanup()
    {
        while (TopToast *t = _stack->findChild<TopToast *>())
            delete t;
        delete _stack;
        _backend.reset();
        delete _rest;
    }

    // With no day picked the categories come from the category view, listed after "Semua Kategori"
    // in name order (Bumbu before Sayur although served the other way).
    void opensWithoutADayOnTheCategoriesOfEveryDate()
    {
        QCOMPARE(screen()->datePill()->value(), u"\u2014"_s);
        QCOMPARE(_page->kategoriList(), (QStringList{u"Semua Kategori"_s, u"Bumbu"_s, u"Sayur"_s}));
        QCOMPARE(screen()->kategoriBox()->currentIndex(), -1);
        QCOMPARE(rowTexts(0), QStringList(7, u"\u2013"_s));   // the placeholder row
        // Without a day a category lists its purchases of every date.
        chooseKategori(u"Sayur"_s);
        const FakeRestRequest &last = _rest->requests().last();
        QVERIFY(last.url.path().endsWith(u"/bahan_pokok"_s));
        QCOMPARE(last.values(u"jenis"_s), QStringList{u"eq.Sayur"_s});
        QVERIFY(last.values(u"tanggal"_s).isEmpty());
        // No opening for a dateless list: 0 + 6 - 0 = 6 left, valued 6 × 12.500 = 75.000.
        QCOMPARE(rowTexts(0), (QStringList{u"Tomat"_s, u"0"_s, u"6"_s, u"0"_s, u"6"_s, u"75.000"_s, u"kg"_s}));
    }

    void aDayOpensWithTheWorkedExample()
    {
        openTodaysSayur();
        QCOMPARE(screen()->datePill()->value(), period::dateLabel(app_clock::today()));
        // On a day only the categories of that day's rows are offered, so Bumbu is gone.
        QCOMPARE(_page->kategoriList(), (QStringList{u"Semua Kategori"_s, u"Sayur"_s}));
        // The expectation puts lowercase cabai above Tomat; its value is 2.5 × 40.000 = 100.000.
        QCOMPARE(rowTexts(0), (QStringList{u"cabai"_s, u"2.5"_s, u"0"_s, u"0"_s, u"2.5"_s, u"100.000"_s, u"ons"_s}));
        // Tomat: 8 + 6 = 14 in stock, valued 3 × 12.000 + 5 × 13.000 + 6 × 12.500 = 36.000 +
        // 65.000 + 75.000 = 176.000.
        QCOMPARE(rowTexts(1), (QStringList{u"Tomat"_s, u"8"_s, u"6"_s, u"0"_s, u"14"_s, u"176.000"_s, u"kg"_s}));
        QVERIFY(!_page->isDirty());

        typeInto(1, Col::Pemakaian, u"9"_s);
        // Using 9 takes the oldest first: 3 at 12.000, 5 at 13.000 and 1 of the purchase, leaving
        // 14 - 9 = 5 valued 5 × 12.500 = 62.500.
        QCOMPARE(rowTexts(1), (QStringList{u"Tomat"_s, u"8"_s, u"6"_s, u"9"_s, u"5"_s, u"62.500"_s, u"kg"_s}));
        QVERIFY(_page->isDirty());
        // The editor is still open after "9", so this makes the usage 90.
        QTest::keyClicks(view()->findChild<QLineEdit *>(u"stokCellEditor"_s), u"0"_s);   // 90
        // 14 - 90 = -76; with every layer used up the value is 0.
        QCOMPARE(rowTexts(1).mid(3, 3), (QStringList{u"90"_s, u"-76"_s, u"0"_s}));
    }

    void cellsKeepTheirTypingRule()
    {
        openTodaysSayur();
        // The tap selects all, so End moves the cursor to the end and the next key appends.
        QLineEdit *editor = tapCell(0, Col::StokAwal);
        QVERIFY(editor);
        QTest::keyClick(editor, Qt::Key_End);
        QTest::keyClicks(editor, u"3"_s);
        QCOMPARE(editor->text(), u"2.53"_s);   // a carried 2.5 keeps its point
        QTest::keyClicks(editor, u","_s);
        QCOMPARE(editor->text(), u"2.53"_s);   // a second separator is refused
        // The closing stock follows the typed opening while the editor is still open.
        QCOMPARE(cell(0, Col::StokAkhir), u"2.53"_s);
        editor->selectAll();
        // Typing over the selection drops leading zeros: "007" is 7.
        QTest::keyClicks(editor, u"007"_s);
        QCOMPARE(editor->text(), u"7"_s);
        QTest::keyClick(editor, Qt::Key_Backspace);
        QCOMPARE(editor->text(), u"0"_s);   // an emptied cell is 0
        editor->selectAll();
        // A comma is taken as the separator: the cell keeps "0,5" as typed while the closing stock
        // reads 0.5.
        QTest::keyClicks(editor, u"0,5"_s);
        QCOMPARE(cell(0, Col::StokAwal), u"0,5"_s);
        QCOMPARE(cell(0, Col::StokAkhir), u"0.5"_s);
        // The value follows the layers and the usage, never the typed opening stock.
        QCOMPARE(cell(0, Col::TotalHarga), u"100.000"_s);
        // "Pembelian" is not edited.
        QVERIFY(!(view()->model()->index(0, Col::Pembelian).flags() & Qt::ItemIsEditable));
    }

    // The search narrows what is shown but the save still sends both rows.
    void aSaveSendsEveryRowWhateverTheSearchShows()
    {
        openTodaysSayur();
        typeInto(1, Col::Pemakaian, u"9"_s);
        // Padded and upper-cased, yet Tomat is the only row left.
        screen()->searchField()->setText(u"  TOM "_s);
        QCOMPARE(_page->model()->shownCount(), 1);
        QCOMPARE(rowTexts(0).first(), u"Tomat"_s);

        QTest::mouseClick(screen()->saveButton()->button(), Qt::LeftButton);
        // isSaving turns true while the call runs and the button shows busy.
        QTRY_VERIFY(_page->isSaving());
        QVERIFY(screen()->saveButton()->isBusy());
        QCOMPARE(takeTopToast(), u"Data stok berhasil disimpan"_s);
        QTRY_VERIFY(!_page->isSaving());
        QVERIFY(!_page->isDirty());
        QVERIFY(!screen()->saveButton()->isBusy());

        QCOMPARE(_saves.size(), 1);
        const QJsonObject sent = _saves.first();
        QCOMPARE(sent.value(u"p_id_usaha"_s).toString(), kUsaha);
        QCOMPARE(sent.value(u"p_tanggal"_s).toString(), today());
        QCOMPARE(sent.value(u"p_kategori"_s).toString(), u"Sayur"_s);
        const QJsonArray rows = sent.value(u"p_rows"_s).toArray();
        QCOMPARE(rows.size(), 2);
        // QJsonDocument writes keys in sorted order, so the row compares as fixed text: 8 + 6 - 9
        // leaves 5 valued 62.500.
        QCOMPARE(QJsonDocument(rows[1].toObject()).toJson(QJsonDocument::Compact),
                 QByteArray(R"({"ambil":9,"awal":8,"beli":6,"id_bahan":"TOM","kategori":"Sayur",)"
                            R"("nama_bahan":"Tomat","satuan":"kg","total_harga":62500,"versi":0})"));
        // Each save carries its own non-empty id.
        QVERIFY(!sent.value(u"p_id_simpan"_s).toString().isEmpty());
    }

    void semuaKategoriSavesEveryRowUnderItsOwnCategory()
    {
        waitForLoad(screen()->presetButton(u"today"_s));
        chooseKategori(u"Semua Kategori"_s);
        QTest::mouseClick(screen()->saveButton()->button(), Qt::LeftButton);
        QCOMPARE(takeTopToast(), u"Data stok berhasil disimpan"_s);
        QCOMPARE(_saves.size(), 1);
        // For "Semua Kategori" the category is sent as null and each row carries its own.
        QVERIFY(_saves.first().value(u"p_kategori"_s).isNull());
        QCOMPARE(_saves.first().value(u"p_rows"_s).toArray().size(), 2);
    }

    // The day is checked before the category, and neither refusal sends a request.
    void saveChecks()
    {
        QTest::mouseClick(screen()->saveButton()->button(), Qt::LeftButton);
        QCOMPARE(takeTopToast(), u"Pilih tanggal terlebih dahulu"_s);
        waitForLoad(screen()->presetButton(u"today"_s));
        QTest::mouseClick(screen()->saveButton()->button(), Qt::LeftButton);
        QCOMPARE(takeTopToast(), u"Pilih kategori terlebih dahulu"_s);
        QVERIFY(_saves.isEmpty());
    }

    void aFailedLoadInstallsNoRows()
    {
        openTodaysSayur();
        _openingFails = true;
        QSignalSpy done(_page, &InputPBP::loadFinished);
        // Any preset fails here, since every stok_pembuka call answers 500 while _openingFails is
        // set.
        screen()->presetButton(u"bom"_s)->click();
        QVERIFY(done.wait(5000));
        // On failure the old rows are removed, not kept, so the placeholder row returns.
        QVERIFY(takeTopToast().startsWith(u"Gagal memuat bahan: "_s));
        QCOMPARE(rowTexts(0), QStringList(7, u"\u2013"_s));
        QCOMPARE(_page->selectedKategori(), std::optional<QString>(u"Sayur"_s));   // the choice survives
        QTest::mouseClick(screen()->saveButton()->button(), Qt::LeftButton);
        QCOMPARE(takeTopToast(), u"Tidak ada data bahan untuk disimpan"_s);
        QVERIFY(_saves.isEmpty());
    }

    // Today's opening is delayed 600 ms and yesterday's comes at once, so the later click is
    // answered first.
    void aLaterDateWinsOverAnEarlierAnswerThatCameLate()
    {
        openTodaysSayur();
        _openingDelayToday = 600;
        QSignalSpy done(_page, &InputPBP::loadFinished);
        screen()->presetButton(u"today"_s)->click();       // answers late
        screen()->presetButton(u"yesterday"_s)->click();   // answers at once
        QVERIFY(done.wait(5000));
        // 900 ms covers the 600 ms delay; count() staying at 1 shows the late answer neither
        // finished a load nor put its rows in.
        QTest::qWait(900);   // the late answer has come and gone
        QCOMPARE(done.count(), 1);
        QCOMPARE(_page->selectedDate(), std::optional<QDate>(app_clock::today().addDays(-1)));
        QCOMPARE(_page->model()->rows().size(), 1);
        // Bayam with no opening: 0 + 2 = 2, valued 2 × 5.000 = 10.000.
        QCOMPARE(rowTexts(0), (QStringList{u"Bayam"_s, u"0"_s, u"2"_s, u"0"_s, u"2"_s, u"10.000"_s, u"ikat"_s}));
    }

    void simpanSekarangGoesOnOnlyOnceSaved()
    {
        openTodaysSayur();
        typeInto(1, Col::Pemakaian, u"9"_s);

        // Batal: nothing changes.
        screen()->presetButton(u"yesterday"_s)->click();
        answer(waitForLeaveDialog(), u"Batal"_s);
        // Gives a date change that should not happen the time to show.
        QTest::qWait(50);
        QCOMPARE(_page->selectedDate(), std::optional<QDate>(app_clock::today()));

        // A failed save keeps the day and the edits.
        _saveStatus = 500;
        screen()->presetButton(u"yesterday"_s)->click();
        answer(waitForLeaveDialog(), u"Simpan sekarang"_s);
        QVERIFY(takeTopToast().startsWith(u"Gagal menyimpan: "_s));
        QTRY_VERIFY(!_page->isSaving());
        QTest::qWait(50);
        QCOMPARE(_page->selectedDate(), std::optional<QDate>(app_clock::today()));
        QVERIFY(_page->isDirty());
        QCOMPARE(cell(1, Col::Pemakaian), u"9"_s);

        // A category change refused by the check leaves the drop-down on the chosen category.
        QComboBox *box = screen()->kategoriBox();
        // The index is set before the dialog asks, so the Batal answer has to put the drop-down
        // back on Sayur.
        box->setCurrentIndex(box->findText(u"Semua Kategori"_s));
        emit box->activated(box->currentIndex());
        answer(waitForLeaveDialog(), u"Batal"_s);
        QTRY_COMPARE(box->currentText(), u"Sayur"_s);

        // A successful save goes on to the new day.
        _saveStatus = 200;
        // Spied before the click so the load of the new day is caught after the save.
        QSignalSpy done(_page, &InputPBP::loadFinished);
        screen()->presetButton(u"yesterday"_s)->click();
        answer(waitForLeaveDialog(), u"Simpan sekarang"_s);
        QCOMPARE(takeTopToast(), u"Data stok berhasil disimpan"_s);
        QVERIFY(done.wait(5000));
        QCOMPARE(_page->selectedDate(), std::optional<QDate>(app_clock::today().addDays(-1)));
        QCOMPARE(_saves.size(), 2);
        // The saved day is the one shown when the dialog asked, not the day being moved to.
        QCOMPARE(_saves.last().value(u"p_tanggal"_s).toString(), today());   // the day shown when asked
    }

    void editsDuringASaveStayUnsaved()
    {
        openTodaysSayur();
        typeInto(1, Col::Pemakaian, u"9"_s);
        // The 1500 ms delay leaves time to type while the call is still running.
        _saveDelay = 1500;   // room to type while the call runs, even on a busy machine
        QTest::mouseClick(screen()->saveButton()->button(), Qt::LeftButton);
        QTRY_VERIFY(_page->isSaving());
        typeInto(0, Col::Pemakaian, u"1"_s);   // while the call runs
        QCOMPARE(takeTopToast(), u"Data stok berhasil disimpan"_s);
        QTRY_VERIFY(!_page->isSaving());
        // The edit came after the save took its rows, so the page stays dirty once the save
        // succeeds.
        QVERIFY(_page->isDirty());
        const QJsonArray rows = _saves.first().value(u"p_rows"_s).toArray();
        QCOMPARE(rows[0].toObject().value(u"ambil"_s).toInt(), 0);   // the save took the cells as they were
    }

    // The page at three window sizes, written under the build folder (screenshots/) for review.
    void screenshots_data()
    {
        // One row per window size; the data tag names the screenshot file.
        QTest::addColumn<QSize>("size");
        QTest::newRow("desktop") << QSize(1280, 800);
        QTest::newRow("tablet") << QSize(820, 1180);
        QTest::newRow("phone") << QSize(390, 844);
    }
    void screenshots()
    {
        QFETCH(QSize, size);
        openTodaysSayur();
        _stack->resize(size);
        QTest::qWait(100);
        // The table keeps its base widths and scrolls sideways until the card is wide enough.
        const int room = screen()->table()->view()->viewport()->width();
        // Up to 1070 pixels of room the first column stays 220; above it grows in proportion, e.g.
        // 1284 pixels give 220 × 1284 / 1070 = 264.
        QCOMPARE(screen()->table()->columnWidth(0), room > 1070 ? int(220.0 * room / 1070) : 220);
        // Falls back to the working directory when the environment variable is unset.
        const QString dir = qEnvironmentVariable("LORENTA_BUILD_DIR", QDir::currentPath()) + u"/screenshots"_s;
        QVERIFY(QDir().mkpath(dir));
        const QString path = dir + u"/input_pbp_"_s + QString::fromLatin1(QTest::currentDataTag()) + u".png"_s;
        QVERIFY(_stack->grab().save(path));
    }

    void lihatLaporanOpensTheStockReport()
    {
        // A clean page opens the report without asking.
        screen()->laporanButton()->click();
        QTRY_COMPARE(_opened, QStringList{u"laporan_stok|"_s + kUsaha});
        // Dashboard, page and report; the pop brings the page back for the dirty case.
        QCOMPARE(_nav->depth(), 3);
        _nav->pop();

        // Dirty: asked first; Batal stays.
        openTodaysSayur();
        typeInto(1, Col::Pemakaian, u"2"_s);
        screen()->laporanButton()->click();
        answer(waitForLeaveDialog(), u"Batal"_s);
        QTest::qWait(50);
        // Batal leaves only the first opening recorded.
        QCOMPARE(_opened.size(), 1);
        screen()->laporanButton()->click();
        // Tinggalkan leaves without saving and opens the report.
        answer(waitForLeaveDialog(), u"Tinggalkan"_s);
        QTRY_COMPARE(_opened.size(), 2);
    }
};

// Creates the QApplication the widgets need and runs the private slots, each between init() and
// cleanup().
QTEST_MAIN(InputPBPTest)
#include "input_pbp.moc"
