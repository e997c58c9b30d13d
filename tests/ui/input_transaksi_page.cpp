/*
 * Drives the transaction entry page against a backend whose loads fail and where nobody is signed
 * in, so only what the page does locally is exercised. Sales and expense rows are entry cards,
 * found by the key prefix of their kind and ordered by their height on the page. Amounts are
 * regrouped as they are typed and feed the subtotals and summary pills, and the controls a card
 * shows follow its category. The leave check, the per-day copy kept in Preferences and the save
 * without sign-in are tested through the page. The pure header width rules are checked against a
 * table. The backend and preferences file last the whole run, while each test gets a new page.
 */
#include "input_transaksi_page.h"
#include "transaksi_entry_card.h"
#include "widget/leave_check_dialog.h"
#include "widget/save_button.h"
#include "widget/top_toast.h"

#include "await_task.h"
#include "backend/backend.h"
#include "preferences.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {


// Looks once, without waiting, and returns the first visible leave-check dialog or null.
QDialog *shownDialog()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(kLeaveCheckDialogName) && w->isVisible())
            return qobject_cast<QDialog *>(w);
    return nullptr;
}

// Emits activated by hand, since setCurrentIndex alone does not, so the card reacts as to a user
// choice. QVERIFY2 returns only from this helper.
void choose(QComboBox *box, const QString &item)
{
    const int i = box->findText(item);
    QVERIFY2(i >= 0, qPrintable(item));
    box->setCurrentIndex(i);
    emit box->activated(i);
}

} // namespace

class InputTransaksiPageTest : public QObject
{
    Q_OBJECT

    QTemporaryDir _dir;
    std::unique_ptr<Backend> _db;   // nobody listens there: loads fail quietly, nobody is signed in
    // Replaced in each init() and reset in cleanup(), so rows never carry over between tests.
    std::unique_ptr<InputTransaksiPage> _page;

    QString idUsaha() const { return u"USH-TST-UIX-001"_s; }

    // The 1 ms wait runs pending events so added cards are laid out and removed ones are gone
    // before searching. Cards whose key starts with "<prefix> #" are sorted by y, so index 0 is
    // the topmost; out of range gives null.
    EntryCard *cardAt(RowKind kind, int index)
    {
        QTest::qWait(1);   // new cards show, removed ones go
        QList<EntryCard *> list;
        for (EntryCard *c : _page->findChildren<EntryCard *>())
            if (c->row().key.startsWith(rowPrefix(kind) + u" #"_s))
                list << c;
        std::sort(list.begin(), list.end(), [](EntryCard *a, EntryCard *b) { return a->y() < b->y(); });
        return index < list.size() ? list[index] : nullptr;
    }

private slots:
    // The preferences file is set once for the whole run, so per-day copies written by one test
    // stay for later ones.
    void initTestCase()
    {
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

    // Shown and exposed before each test, since the visibility of card controls is checked.
    void init()
    {
        _page = std::make_unique<InputTransaksiPage>(idUsaha(), *_db);
        _page->resize(800, 900);
        _page->show();
        QVERIFY(QTest::qWaitForWindowExposed(_page.get()));
    }

    void cleanup() { _page.reset(); }

    void typingRegroupsAndFollowsTotals()
    {
        // Adding rows alone leaves the page clean.
        _page->addRow(RowKind::Penjualan);
        _page->addRow(RowKind::Beban);
        QVERIFY(!_page->isDirty());   // an empty row is no change
        QLineEdit *sales = cardAt(RowKind::Penjualan, 0)->amountField();
        // The letter is dropped and 25000 regrouped as 25.000; the cursor at 6 sits after the last
        // digit.
        QTest::keyClicks(sales, u"25a000"_s);
        QCOMPARE(sales->text(), u"25.000"_s);
        QCOMPARE(sales->cursorPosition(), 6);
        QVERIFY(_page->isDirty());
        QTest::keyClicks(cardAt(RowKind::Beban, 0)->amountField(), u"30000"_s);

        const auto label = [&](const QString &name) { return _page->findChild<QLabel *>(name)->text(); };
        QCOMPARE(label(u"subtotalPenjualan"_s), u"Subtotal: Rp 25.000"_s);
        QCOMPARE(label(u"subtotalBeban"_s), u"Subtotal: Rp 30.000"_s);
        QStringList pills;
        for (QLabel *l : _page->findChildren<QLabel *>())
            if (l->text().contains(u"Rp"_s) && l->parentWidget()->objectName() == u"summaryPill")
                pills << l->text();
        // The third pill is the difference: 25.000 - 30.000 = -5.000.
        QCOMPARE(pills, (QStringList{u"Rp 25.000"_s, u"Rp 30.000"_s, u"-Rp 5.000"_s}));

        // Past the 64-bit range the field keeps its text.
        sales->setText(u"922.337.203.685.477.580"_s);
        // setText does not emit textEdited, so it is emitted by hand to run the page's regrouping.
        emit sales->textEdited(sales->text());
        sales->setCursorPosition(int(sales->text().size()));
        // Appending 8 would give 9.223.372.036.854.775.808, which is 2^63, one past the largest
        // signed 64-bit value, so the digit is refused.
        QTest::keyClicks(sales, u"8"_s);
        QCOMPARE(sales->text(), u"922.337.203.685.477.580"_s);
    }

    void cardControlsFollowTheCategory()
    {
        _page->addRow(RowKind::Penjualan);
        _page->addRow(RowKind::Beban);
        EntryCard *sales = cardAt(RowKind::Penjualan, 0);
        EntryCard *expense = cardAt(RowKind::Beban, 0);
        const auto shown = [](QWidget *w) { return w->isVisible(); };

        // With the default "Cash" neither the sub-channel nor the name shows.
        QVERIFY(!shown(sales->subkategoriBox()) && !shown(sales->namaField()));   // "Cash"
        choose(sales->kategoriBox(), u"E-Wallet"_s);
        QVERIFY(shown(sales->subkategoriBox()) && !shown(sales->namaField()));
        QCOMPARE(sales->subkategoriBox()->currentIndex(), -1);
        choose(sales->subkategoriBox(), u"Lainnya"_s);
        QVERIFY(!shown(sales->subkategoriBox()) && shown(sales->namaField()));
        QTest::keyClicks(sales->namaField(), u"QRIS"_s);
        // Changing the category clears the sub-channel but keeps the typed name in the row.
        choose(sales->kategoriBox(), u"Pesanan Online"_s);
        QVERIFY(shown(sales->subkategoriBox()) && !shown(sales->namaField()));
        QCOMPARE(sales->subkategoriBox()->currentIndex(), -1);
        QCOMPARE(_page->rows().penjualan[0].subkategori, std::nullopt);
        QCOMPARE(_page->rows().penjualan[0].nama, std::optional<QString>(u"QRIS"_s));

        QVERIFY(!shown(expense->namaField()));
        choose(expense->kategoriBox(), u"Lainnya"_s);
        QVERIFY(shown(expense->namaField()));
        choose(expense->kategoriBox(), u"Makan Siang Karyawan"_s);
        QVERIFY(!shown(expense->namaField()));
    }

    // Tab walks each section's rows top to bottom, then its "Tambah" below them, also for rows made
    // after the page was built.
    void tabTakesEachSectionsRowsBeforeItsAddButton()
    {
        _page->addRow(RowKind::Penjualan);
        _page->addRow(RowKind::Penjualan);
        _page->addRow(RowKind::Beban);
        choose(cardAt(RowKind::Penjualan, 1)->kategoriBox(), u"E-Wallet"_s);   // its sub-channel shows
        choose(cardAt(RowKind::Beban, 0)->kategoriBox(), u"Lainnya"_s);          // its name field shows
        QList<QWidget *> expected;
        for (RowKind kind : {RowKind::Penjualan, RowKind::Beban}) {
            const int rows = kind == RowKind::Penjualan ? 2 : 1;
            for (int i = 0; i < rows; ++i) {
                EntryCard *card = cardAt(kind, i);
                // Hidden controls are left out, as Tab skips them; a null control is skipped too.
                for (QWidget *w : {static_cast<QWidget *>(card->deleteButton()), static_cast<QWidget *>(card->kategoriBox()),
                                   static_cast<QWidget *>(card->subkategoriBox()), static_cast<QWidget *>(card->namaField()),
                                   static_cast<QWidget *>(card->amountField())})
                    if (w && w->isVisible())
                        expected << w;
            }
            // Each section ends with its own add button, found by name.
            expected << _page->findChild<QWidget *>(kind == RowKind::Penjualan ? u"tambahPenjualan"_s : u"tambahBeban"_s);
        }
        // The window is activated so that setFocus and Tab really move focus.
        _page->activateWindow();
        expected.first()->setFocus(Qt::TabFocusReason);
        QList<QWidget *> walked{QApplication::focusWidget()};
        // One Tab per expected widget, then the whole walk is compared at once.
        while (walked.size() < expected.size()) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            walked << QApplication::focusWidget();
        }
        QCOMPARE(walked, expected);
    }

    void deletingRenumbersTheCards()
    {
        for (int i = 0; i < 3; ++i)
            _page->addRow(RowKind::Penjualan);
        QTest::keyClicks(cardAt(RowKind::Penjualan, 2)->amountField(), u"3"_s);
        // Deleting the middle card moves the third up and renumbers it as "#2" with its amount
        // kept.
        QTest::mouseClick(cardAt(RowKind::Penjualan, 1)->deleteButton(), Qt::LeftButton);
        QCOMPARE(_page->rows().penjualan.size(), 2);
        EntryCard *second = cardAt(RowKind::Penjualan, 1);
        QCOMPARE(second->row().key, u"Penjualan #2"_s);
        QCOMPARE(second->amountField()->text(), u"3"_s);
        QVERIFY(_page->isDirty());
    }

    void leaveCheckOnThePage()
    {
        // Dirty with only empty rows: left without asking, and clean.
        _page->addRow(RowKind::Penjualan);
        QLineEdit *amount = cardAt(RowKind::Penjualan, 0)->amountField();
        // Typing and erasing makes the page dirty while every row is still empty.
        QTest::keyClicks(amount, u"5"_s);
        QTest::keyClick(amount, Qt::Key_Backspace);
        QVERIFY(_page->isDirty());
        // With only empty rows the check passes without a dialog and clears the dirty flag.
        QVERIFY(awaitTask(_page->confirmLeaveIfDirty()));
        QVERIFY(!_page->isDirty());

        // A typed name alone asks; "Batal" keeps everything.
        choose(cardAt(RowKind::Penjualan, 0)->kategoriBox(), u"E-Wallet"_s);
        choose(cardAt(RowKind::Penjualan, 0)->subkategoriBox(), u"Lainnya"_s);
        QTest::keyClicks(cardAt(RowKind::Penjualan, 0)->namaField(), u"QRIS"_s);
        bool asked = false;
        // Queued before the check so it runs while the check waits, then records whether a dialog
        // showed and answers Batal.
        QTimer::singleShot(0, this, [&] {
            QDialog *dialog = shownDialog();
            asked = dialog != nullptr;
            if (dialog)
                for (auto *b : dialog->findChildren<QPushButton *>())
                    if (b->text() == u"Batal")
                        b->click();
        });
        QVERIFY(!awaitTask(_page->confirmLeaveIfDirty()));
        QVERIFY(asked);
        QVERIFY(_page->isDirty());
        QCOMPARE(_page->rows().penjualan[0].nama, std::optional<QString>(u"QRIS"_s));
    }

    void anotherDayShowsItsLocalCopy()
    {
        const QDate day(2025, 2, 3);
        // The copy is JSON under "transaksi_<idUsaha>_<date>", mapping row keys to amount text.
        Preferences().setString(u"transaksi_USH-TST-UIX-001_2025-02-03"_s, u"{\"Penjualan #1\":\"50.000\"}"_s);
        _page->addRow(RowKind::Beban);
        awaitTask(_page->showDate(day));
        QCOMPARE(_page->tanggal(), day);
        QCOMPARE(_page->rows().penjualan.size(), 1);
        QCOMPARE(_page->rows().penjualan[0].kategori, u"Cash"_s);
        QCOMPARE(cardAt(RowKind::Penjualan, 0)->amountField()->text(), u"50.000"_s);
        // The unsaved expense row of the day left behind is dropped, not carried over.
        QVERIFY(_page->rows().beban.isEmpty());
        QVERIFY(!_page->isDirty());
        // The pill's full text gives the day number, month name and year.
        QVERIFY(_page->findChild<QPushButton *>(u"datePill"_s)->property("fullText").toString() == u"03 Februari 2025");
        // The backend is out of reach: the recap says it could not be read, never that nothing is stored.
        QVERIFY(!_page->findChild<QLabel *>(u"recapEmpty"_s));
        QVERIFY(_page->findChild<QLabel *>(u"recapFailed"_s));
    }

    void saveWithoutSignInSendsNothing()
    {
        _page->addRow(RowKind::Penjualan);
        QTest::keyClicks(cardAt(RowKind::Penjualan, 0)->amountField(), u"1000"_s);
        QStringList toasts;
        QTimer poll;
        // Toasts may disappear before the save returns, so every 20 ms the distinct messages are
        // collected.
        connect(&poll, &QTimer::timeout, this, [&] {
            for (TopToast *t : _page->window()->findChildren<TopToast *>())
                if (!toasts.contains(t->message()))
                    toasts << t->message();
        });
        poll.start(20);
        awaitTask(_page->simpan());
        // Exactly one message, so nothing else was tried after the sign-in check.
        QCOMPARE(toasts, QStringList{u"Anda belum login"_s});
        QCOMPARE(_page->rows().penjualan.size(), 1);
        QVERIFY(_page->isDirty());
        // The save began by keeping the day's rows in the local copy.
        const auto stored = Preferences().getString(prefsKey(idUsaha(), _page->tanggal()));
        // The amount is kept grouped, as "1.000".
        QVERIFY(stored && stored->contains(u"\"Penjualan #1\":\"1.000\""_s));
    }

    void headerRules_data()
    {
        QTest::addColumn<qreal>("available");
        QTest::addColumn<qreal>("buttonWidth");
        QTest::addColumn<bool>("oneLine");
        // Rows pin the rules: up to 380 the button takes all the width; 381 through 560 it takes
        // 70% (381 × 0.7 = 266.7, 560 × 0.7 = 392); at 561 it is 420; one line from 540 on.
        QTest::newRow("narrow") << 300.0 << 300.0 << false;
        QTest::newRow("380") << 380.0 << 380.0 << false;
        QTest::newRow("381") << 381.0 << 266.7 << false;
        QTest::newRow("539") << 539.0 << 377.3 << false;
        QTest::newRow("540") << 540.0 << 378.0 << true;
        QTest::newRow("560") << 560.0 << 392.0 << true;
        QTest::newRow("561") << 561.0 << 420.0 << true;
    }
    void headerRules()
    {
        QFETCH(qreal, available);
        QFETCH(qreal, buttonWidth);
        QFETCH(bool, oneLine);
        // Compared with a tolerance because the widths are computed as reals.
        QVERIFY(qAbs(simpanButtonWidth(available) - buttonWidth) < 1e-9);
        QCOMPARE(dateRowFitsOneLine(int(available)), oneLine);
    }
};

// Creates the QApplication and runs each private slot between init() and cleanup().
QTEST_MAIN(InputTransaksiPageTest)
#include "input_transaksi_page.moc"
