// Text a user typed (a business's name, a location, a job title, a note, a custom label, a
// category) is shown as typed: markup in it is never drawn as rich text.
#include "dashboard/employee_detail_dialog.h"
#include "fake_rest.h"
#include "fake_session.h"
#include "pages/laporan_transaksi_detail.h"
#include "pages/settings_page.h"
#include "widget/dialogs.h"
#include "widget/drawer_parts.h"
#include "widget/helper_card.h"
#include "widget/title_bar.h"

#include "backend/backend.h"

#include <QApplication>
#include <QDialog>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTextDocument>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Holds bold, italic and link tags plus an entity, so any rich-text rendering visibly changes it;
// its first six characters, "<b>Teb", are what the search below matches on.
const QString kTyped = u"<b>Tebal</b> <i>miring</i> <a href=\"http://contoh.test\">tautan</a> &amp;"_s;

// The labels showing the typed text (perhaps cut with an ellipsis) in root and the windows it opened.
QList<QWidget *> labelsShowing(const QList<QWidget *> &roots)
{
    // Matching on a prefix finds labels whose text was elided; the contains check counts a label
    // once even if it is reached from two roots, as when a listed window is also a descendant of
    // host.
    QList<QWidget *> out;
    for (QWidget *root : roots) {
        for (QLabel *l : root->findChildren<QLabel *>())
            if (l->text().contains(kTyped.left(6)) && !out.contains(l))
                out << l;
        // ElidedLabel is searched by its own type so it is found whatever it derives from.
        for (ElidedLabel *l : root->findChildren<ElidedLabel *>())
            if (l->text().contains(kTyped.left(6)) && !out.contains(l))
                out << l;
    }
    return out;
}

// Returns the first visible top-level widget with that object name, or nullptr if none is shown
// yet, so callers can poll with QTRY.
QWidget *shownTopLevel(const QString &name)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == name && w->isVisible())
            return w;
    return nullptr;
}

} // namespace

class PlainTextTest : public QObject
{
    Q_OBJECT

private slots:
    void typedTextIsNotMarkup_data()
    {
        QTest::addColumn<QString>("where");
        // An exact count, so both a missed label and an unexpected extra one fail the row.
        QTest::addColumn<int>("labels");   // how many labels show it
        QTest::newRow("a custom label in the day detail") << u"detail"_s << 1;
        QTest::newRow("the business name in the drawer header") << u"drawer"_s << 1;
        QTest::newRow("a title bar") << u"title"_s << 1;
        QTest::newRow("name and location on the settings page") << u"settings"_s << 3;
        QTest::newRow("the job title in the pay dialog") << u"pay"_s << 1;
        QTest::newRow("a category in a confirmation") << u"confirm"_s << 1;
        QTest::newRow("a notice's title") << u"notice"_s << 1;
    }
    void typedTextIsNotMarkup()
    {
        QFETCH(QString, where);
        QFETCH(int, labels);
        QWidget host;
        host.resize(800, 600);
        // Shown so the children are laid out and visible before their labels are read.
        host.show();
        QList<QWidget *> roots{&host};
        FakeRest rest;
        std::unique_ptr<Backend> db;
        // Each branch puts kTyped into one place and adds any window it opens to roots.
        if (where == u"detail") {
            transaksi_report::DayDetail detail;
            detail.penjualan.append({kTyped, 1000});
            roots << showDayDetailDialog(&host, u"2025-12-01"_s, detail);
        } else if (where == u"drawer") {
            auto *header = new DrawerHeader(&host);
            header->resize(400, 200);
            header->setValues(kTyped, u"a@b.c"_s, u"Admin"_s, u"Kota"_s, {});
            header->show();
        } else if (where == u"title") {
            (new TitleBar(kTyped, &host))->show();
        } else if (where == u"settings") {
            // Every request gets one row whose nama and lokasi are both kTyped, giving the three
            // labels this row expects.
            rest.setHandler([](const FakeRestRequest &) {
                return FakeRestReply::rows(QJsonArray{QJsonObject{{u"nama"_s, kTyped}, {u"role"_s, u"admin_usaha"_s},
                                                                  {u"id_usaha"_s, u"USH-ABC-DEF-001"_s},
                                                                  {u"lokasi"_s, kTyped}}});
            });
            db = signedInFakeClient(rest.url());
            auto *page = new SettingsPage(*db, &host);
            page->resize(host.size());
            page->show();
            // Waits up to 5000 ms for the page to finish loading before its labels are read.
            QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), 5000);
        } else if (where == u"pay") {
            db = signedInFakeClient(rest.url());
            const QJsonObject row{{u"id"_s, u"00000000-0000-4000-8000-000000000001"_s}, {u"nama"_s, kTyped},
                                  {u"jabatan"_s, kTyped}, {u"skor_mato"_s, 10}};
            // The last argument is a coroutine that always yields 5000.
            auto *dialog = new EmployeeDetailDialog(*db, employeeData(row), false, &host,
                                                    [](Backend &) -> QCoro::Task<qint64> { co_return 5000; });
            // Deleted on close, so the reject() at the end also frees it.
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            dialog->show();
            roots << dialog;
        } else if (where == u"confirm") {
            // The returned value is kept in asked for the rest of the row; the box is then found
            // by polling the top-level windows for the name confirmDialog.
            auto asked = askConfirm(&host, u"Hapus Kategori?"_s, kTyped);
            QWidget *box = nullptr;
            QTRY_VERIFY((box = shownTopLevel(u"confirmDialog"_s)) != nullptr);
            roots << box;
        } else {
            roots << showNotice(&host, kTyped, {u"Isi pemberitahuan."_s});
        }
        const QList<QWidget *> shown = labelsShowing(roots);
        QCOMPARE(shown.size(), labels);
        for (QWidget *w : shown) {
            if (auto *elided = qobject_cast<ElidedLabel *>(w)) {
                // It draws its lines itself: the tags must be on them as typed.
                QVERIFY2(elided->shownLines().join(u' ').startsWith(kTyped.left(6)), qPrintable(elided->objectName()));
                continue;
            }
            auto *label = qobject_cast<QLabel *>(w);
            // Qt's automatic format would draw it as rich text: the tags vanish, the entity turns into "&".
            QVERIFY(Qt::mightBeRichText(label->text()));
            // The label must be set to PlainText; on failure the message names the label and shows
            // its text.
            QVERIFY2(label->textFormat() == Qt::PlainText, qPrintable(label->objectName() + u": "_s + label->text()));
        }
        // Rejecting each dialog closes it so no window carries over into the next row.
        for (QWidget *w : std::as_const(roots))
            if (auto *dialog = qobject_cast<QDialog *>(w))
                dialog->reject();
        // Lets queued events run before the next row starts.
        QTest::qWait(1);
    }
};

QTEST_MAIN(PlainTextTest)
#include "plain_text.moc"
