#include "model/bahan_pokok_hapus.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace bahan_pokok_hapus;
using bahan_pokok_entry::ItemRow;

class BahanPokokHapusTest : public QObject
{
    Q_OBJECT

private slots:
    // Each item as the deletion may remove it: its day's row only at the version read; a row not
    // read yet counts as none, so one stored meanwhile stays; a new ID no save stored is not sent.
    void shownItemsCarryTheVersionRead()
    {
        ItemRow stored{u"USHAAA-SAY001"_s};
        stored.versi = 41;
        ItemRow edited = stored;
        edited.id = u"USHAAA-SAY002"_s;
        edited.edited = true;
        ItemRow template_{u"USHAAA-SAY003"_s};
        template_.versi = 0;
        ItemRow notRead{u"USHAAA-SAY004"_s};   // versi -1
        ItemRow fresh{u"USHAAA-SAY005"_s};
        fresh.versi = 0;
        fresh.baru = true;
        const bahan_pokok_entry::Category sayur{u"Sayur"_s, {stored, edited, template_, notRead, fresh}};
        const QJsonArray expected = QJsonDocument::fromJson(
            R"([{"id_bahan":"USHAAA-SAY001","versi":41},{"id_bahan":"USHAAA-SAY002","versi":41},
                {"id_bahan":"USHAAA-SAY003","versi":0},{"id_bahan":"USHAAA-SAY004","versi":0}])").array();
        QCOMPARE(shownItems(sayur), expected);
    }

    void pendingNamesItsCategory()
    {
        QCOMPARE(pendingJenis(pendingRows(u"Sayur Hijau"_s)), std::optional<QString>(u"Sayur Hijau"_s));
        QCOMPARE(pendingJenis(QJsonArray{}), std::nullopt);
        QCOMPARE(pendingJenis(QJsonArray{QJsonObject{{u"id_bahan"_s, u"X"_s}}}), std::nullopt);
    }
};

QTEST_APPLESS_MAIN(BahanPokokHapusTest)
#include "bahan_pokok_hapus.moc"
