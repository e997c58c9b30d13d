// Text a user typed (a business's name, a note, a custom label) is shown as typed: markup in it
// is never drawn as rich text.
#include "pages/laporan_transaksi_detail.h"
#include "widget/drawer_parts.h"
#include "widget/title_bar.h"

#include <QDialog>
#include <QLabel>
#include <QTest>
#include <QTextDocument>

using namespace Qt::StringLiterals;

namespace {

const QString kTyped = u"<b>Tebal</b> &amp;"_s;

// The label showing the typed text (perhaps cut with an ellipsis), or nullptr.
QLabel *labelOf(QWidget *root)
{
    for (QLabel *l : root->findChildren<QLabel *>())
        if (l->text().startsWith(kTyped.left(6)))
            return l;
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
        QTest::newRow("a custom label in the day detail") << u"detail"_s;
        QTest::newRow("the business name in the drawer header") << u"drawer"_s;
        QTest::newRow("a title bar") << u"title"_s;
    }
    void typedTextIsNotMarkup()
    {
        QFETCH(QString, where);
        QWidget host;
        host.resize(800, 600);
        host.show();
        QWidget *root = &host;
        if (where == u"detail") {
            transaksi_report::DayDetail detail;
            detail.penjualan.append({kTyped, 1000});
            root = showDayDetailDialog(&host, u"2025-12-01"_s, detail);
        } else if (where == u"drawer") {
            auto *header = new DrawerHeader(&host);
            header->resize(400, 200);
            header->setValues(kTyped, u"a@b.c"_s, u"Admin"_s, u"Kota"_s, {});
            header->show();
        } else {
            (new TitleBar(kTyped, &host))->show();
        }
        QLabel *label = labelOf(root);
        QVERIFY(label);
        // Qt's automatic format would draw it as rich text: the tags vanish, the entity turns into "&".
        QVERIFY(Qt::mightBeRichText(label->text()));
        QCOMPARE(label->textFormat(), Qt::PlainText);
        if (auto *dialog = qobject_cast<QDialog *>(root))
            dialog->close();
    }
};

QTEST_MAIN(PlainTextTest)
#include "plain_text.moc"
