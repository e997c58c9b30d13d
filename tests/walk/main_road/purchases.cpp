// 2. The ingredients bought yesterday and today in two categories; today's new item gets a
// generated ID, and a second window of the same admin sees it arrive without a reload.

#include "road.h"

#include "await_task.h"
#include "backend/backend.h"

#include "input_bahan_pokok_page.h"
#include "input_bahan_pokok_page_card.h"
#include "input_bahan_pokok_page_screen.h"
#include "input_transaksi_page.h"
#include "shell/lorenta_app.h"
#include "widget/money_field.h"
#include "widget/save_button.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QGuiApplication>
#include <QScreen>

using namespace Qt::StringLiterals;
using walk::findShown;
using walk::screenShows;

namespace {

// An item as it is typed into its card.
struct Bought
{
    QString nama, jumlah, satuan, harga;
};

// The sections' names and, per section, the cards' names, as on screen.
QString describe(BahanPokokScreen *screen)
{
    QStringList out;
    for (KategoriSection *s : screen->sectionsInOrder()) {
        QStringList names;
        for (BahanPokokCard *c : s->cards())
            names << c->idField()->text() + u' ' + c->namaField()->text();
        out << s->jenis() + u": "_s + names.join(u", "_s);
    }
    return out.join(u" / "_s);
}

BahanPokokCard *cardNamed(KategoriSection *section, const QString &nama)
{
    if (section)
        for (BahanPokokCard *c : section->cards())
            if (c->namaField()->text() == nama)
                return c;
    return nullptr;
}

// The name in a section's head: a tap on it opens and closes the section.
QLabel *headName(KategoriSection *section)
{
    for (QLabel *l : section->findChildren<QLabel *>())
        if (l->text() == section->jenis())
            return l;
    return nullptr;
}

} // namespace

// Back from the report to the sales input, then the drawer's purchase input, on today.
void WalkMainRoad::openPurchaseInput()
{
    goBack();
    WALK_GO_ON();
    WALK_WAIT(shownPage<InputTransaksiPage>(), u"back from the report did not return to the sales input"_s);
    chooseInDrawer(u"Input Beban Pokok Penjualan"_s);
    WALK_GO_ON();
    WALK_WAIT(shownPage<InputBahanPokokPage>() && shownPage<InputBahanPokokPage>()->isStarted(),
              u"the purchase input did not open from the drawer"_s);
    auto *page = shownPage<InputBahanPokokPage>();
    WALK_CHECK(page->screen()->sectionsInOrder().isEmpty(),
               u"a new business already has categories: %1"_s.arg(describe(page->screen())));
    WALK_FIND(datePill, QPushButton, u"datePill"_s);
    WALK_CHECK(datePill->text().contains(QString::number(_today.year())) && datePill->text().contains(
                   QString::number(_today.day()).rightJustified(2, u'0')),
               u"the date pill shows \"%1\", not today"_s.arg(datePill->text()));
}

// Yesterday: a new category "Sayur" with carrots and a new category "Daging" with chicken, each
// item with an ID generated from the business and the category.
void WalkMainRoad::purchasesYesterday()
{
    auto *page = shownPage<InputBahanPokokPage>();
    WALK_CHECK(page, u"the purchase input is not shown"_s);
    clickButton(page->screen()->datePill());
    pickDay(u"bahanPokokDatePicker"_s, -1);
    WALK_GO_ON();
    WALK_WAIT(page->tanggal() == _yesterday, u"the page shows %1, not yesterday"_s.arg(page->tanggal().toString(Qt::ISODate)));

    // The item IDs start with the business ID's first six letters and the category's code.
    const QString prefix = _idUsaha.left(3) + _idUsaha.mid(4, 3);
    const struct
    {
        QString jenis, code;
        Bought item;
    } days[] = {{u"Sayur"_s, u"SAY"_s, {u"Wortel"_s, u"2"_s, u"kg"_s, u"5000"_s}},
                {u"Daging"_s, u"DAG"_s, {u"Ayam"_s, u"1"_s, u"kg"_s, u"35000"_s}}};
    for (const auto &d : days) {
        WALK_FIND(jenis, QLineEdit, u"jenisField"_s);
        typeInto(jenis, d.jenis);
        clickButton(page->screen()->tambahJenisButton());
        WALK_WAIT(screenShows(u"Kategori \"%1\" ditambahkan"_s.arg(d.jenis)), u"no message that \"%1\" was added"_s.arg(d.jenis));
        expectLog(u"Tambah Kategori"_s);
        KategoriSection *section = nullptr;
        WALK_WAIT((section = page->screen()->section(d.jenis)) && section->isOpen() && section->tambahBarangButton()->isVisible(),
                  u"no open section \"%1\": %2"_s.arg(d.jenis, describe(page->screen())));
        clickButton(section->tambahBarangButton());
        WALK_WAIT(section->cards().size() == 1 && section->cards().first()->isVisible(),
                  u"\"Tambah Barang\" added no card to \"%1\""_s.arg(d.jenis));
        expectLog(u"Tambah Barang"_s);
        BahanPokokCard *card = section->cards().first();
        const QString id = prefix + u'-' + d.code + u"001"_s;
        WALK_CHECK(card->idField()->text() == id, u"the new item's ID is \"%1\", not \"%2\""_s.arg(card->idField()->text(), id));
        typeInto(card->namaField(), d.item.nama);
        typeInto(card->jumlahField(), d.item.jumlah);
        typeInto(card->satuanField(), d.item.satuan);
        typeInto(card->hargaField(), d.item.harga);
        WALK_CHECK(section->countPill()->text() == u"1 item"_s, u"the section's pill shows \"%1\""_s.arg(section->countPill()->text()));
    }
    BahanPokokCard *ayam = cardNamed(page->screen()->section(u"Daging"_s), u"Ayam"_s);
    WALK_CHECK(ayam, u"no card named Ayam: %1"_s.arg(describe(page->screen())));
    WALK_CHECK(ayam->hargaField()->text() == u"35.000"_s, u"the price shows \"%1\" after typing 35000"_s.arg(ayam->hargaField()->text()));
    WALK_CHECK(screenShows(u"Ada perubahan yang belum disimpan"_s), u"no banner of unsaved changes"_s);
    shotNow();

    clickButton(page->screen()->saveButton()->button());
    WALK_WAIT(screenShows(u"Data berhasil disimpan"_s), u"no message that the purchases were saved"_s);
    WALK_WAIT(!page->isDirty() && !page->screen()->isBannerShown(), u"the page still counts as changed after saving"_s);
}

// Today: a second window of the admin opens on the purchase input; in the first, yesterday's
// items come back as templates, the carrots are bought again and potatoes are a new item with a
// generated ID. The save reaches the second window live.
void WalkMainRoad::purchasesToday()
{
    auto *page = shownPage<InputBahanPokokPage>();
    WALK_CHECK(page, u"the purchase input is not shown"_s);

    // The second window is another instance of the application: a client of its own, signed in
    // as the same admin.
    BackendOptions options;
    options.url = qEnvironmentVariable("LORENTA_TEST_URL");
    options.anonKey = qEnvironmentVariable("LORENTA_TEST_ANON_KEY");
    options.secretStore = std::make_shared<MemoryStore>();
    options.restoreSession = false;
    _secondDb = std::make_unique<Backend>(options);
    try {
        awaitTask(_secondDb->auth().signInWithPassword(_email, _password));
    } catch (const std::exception &e) {
        QFAIL(qPrintable(failure(u"the second window could not sign in: "_s + QString::fromUtf8(e.what()))));
    }
    auto *second = new InputBahanPokokPage(_idUsaha, *_secondDb);
    second->setAttribute(Qt::WA_DeleteOnClose);
    second->setObjectName(u"secondWindow"_s);
    second->setWindowTitle(u"Sistem Keuangan Lorenta (2)"_s);
    _secondWindow = second;
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    second->resize(520, screen.height() - 80);
    second->move(screen.right() - 540, 20);
    second->show();
    WALK_CHECK(QTest::qWaitForWindowExposed(second), u"the second window did not show"_s);
    WALK_WAIT(second->isStarted() && second->screen()->section(u"Sayur"_s) && second->screen()->section(u"Daging"_s),
              u"the second window lists no categories Sayur and Daging: %1"_s.arg(describe(second->screen())));
    KategoriSection *seenSayur = second->screen()->section(u"Sayur"_s);
    WALK_WAIT(seenSayur->countPill()->text() == u"1 item"_s,
              u"the second window's Sayur shows \"%1\", not 1 item"_s.arg(seenSayur->countPill()->text()));
    _app->window()->activateWindow();

    clickButton(page->screen()->datePill());
    pickDay(u"bahanPokokDatePicker"_s, +1);
    WALK_GO_ON();
    WALK_WAIT(page->tanggal() == _today, u"the page shows %1, not today"_s.arg(page->tanggal().toString(Qt::ISODate)));
    KategoriSection *sayur = nullptr;
    WALK_WAIT((sayur = page->screen()->section(u"Sayur"_s)) && cardNamed(sayur, u"Wortel"_s)
                  && page->screen()->section(u"Daging"_s) && cardNamed(page->screen()->section(u"Daging"_s), u"Ayam"_s),
              u"yesterday's items do not come back today: %1"_s.arg(describe(page->screen())));
    BahanPokokCard *wortel = cardNamed(sayur, u"Wortel"_s);
    WALK_CHECK(wortel->jumlahField()->text().isEmpty() && wortel->satuanField()->text() == u"kg"_s,
               u"the template of Wortel shows quantity \"%1\" and unit \"%2\""_s.arg(wortel->jumlahField()->text(),
                                                                                  wortel->satuanField()->text()));
    if (!sayur->isOpen()) {
        QLabel *head = headName(sayur);
        WALK_CHECK(head, u"the section Sayur has no name in its head"_s);
        QTest::mouseClick(head, Qt::LeftButton);
        WALK_WAIT(sayur->isOpen() && wortel->isVisible(), u"a tap on \"Sayur\" did not open the section"_s);
    }
    typeInto(wortel->jumlahField(), u"4"_s);
    typeInto(wortel->hargaField(), u"6000"_s);

    clickButton(sayur->tambahBarangButton());
    WALK_WAIT(sayur->cards().size() == 2 && sayur->cards().last()->isVisible(), u"\"Tambah Barang\" added no card today"_s);
    expectLog(u"Tambah Barang"_s);
    BahanPokokCard *kentang = sayur->cards().last();
    const QString prefix = _idUsaha.left(3) + _idUsaha.mid(4, 3);
    _newItemId = kentang->idField()->text();
    WALK_CHECK(_newItemId == prefix + u"-SAY002"_s,
               u"the new item's ID is \"%1\", not the next after %2-SAY001"_s.arg(_newItemId, prefix));
    typeInto(kentang->namaField(), u"Kentang"_s);
    typeInto(kentang->jumlahField(), u"2"_s);
    typeInto(kentang->satuanField(), u"kg"_s);
    typeInto(kentang->hargaField(), u"8000"_s);
    shotNow();

    clickButton(page->screen()->saveButton()->button());
    WALK_WAIT(screenShows(u"Data berhasil disimpan"_s), u"no message that today's purchases were saved"_s);
    WALK_WAIT(!page->isDirty(), u"the page still counts as changed after saving"_s);

    // The second window, untouched, now lists the new item under its category.
    WALK_WAIT(cardNamed(second->screen()->section(u"Sayur"_s), u"Kentang"_s)
                  && second->screen()->section(u"Sayur"_s)->countPill()->text() == u"2 item"_s,
              u"the second window did not get the new item: %1"_s.arg(describe(second->screen())));
    BahanPokokCard *seen = cardNamed(second->screen()->section(u"Sayur"_s), u"Kentang"_s);
    WALK_CHECK(seen->idField()->text() == _newItemId && seen->satuanField()->text() == u"kg"_s,
               u"the second window shows the new item as \"%1\" in \"%2\""_s.arg(seen->idField()->text(),
                                                                               seen->satuanField()->text()));
    // A tap on "Sayur" in the second window shows the new item's card.
    KategoriSection *seenSection = second->screen()->section(u"Sayur"_s);
    if (!seenSection->isOpen()) {
        QLabel *head = headName(seenSection);
        WALK_CHECK(head, u"the second window's Sayur has no name in its head"_s);
        QTest::mouseClick(head, Qt::LeftButton);
    }
    WALK_WAIT(seen->isVisible(), u"the new item's card is not shown in the second window"_s);
    walk::saveShot(shotPath(u"-second-window"_s));
    second->close();
    WALK_WAIT(!_secondWindow, u"the second window did not close"_s);
}
