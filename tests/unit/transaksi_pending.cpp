// A save held until settled: it survives the local store as it was sent, and finds its rows again on
// a page whose rows were reloaded with new uids.

#include "model/transaksi_pending.h"

#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

EntryRow row(quint64 uid, const QString &key, const QString &amount, const QString &kategori = u"Cash"_s)
{
    return EntryRow{uid, key, amount, kategori, std::nullopt, std::nullopt};
}

} // namespace

class TransaksiPendingTest : public QObject
{
    Q_OBJECT
private slots:
    void roundTrip()
    {
        PendingSave save;
        save.id = u"0b5d3c1e-8f7a-4c2b-9d6e-1a2b3c4d5e6f"_s;
        save.groups = QJsonArray{QJsonObject{{u"jenis_transaksi"_s, u"penjualan"_s}, {u"jumlah"_s, 4000}}};
        save.rows.penjualan = {row(7, u"Penjualan #1"_s, u"4.000"_s)};
        quint64 seed = 0;
        const std::optional<PendingSave> back = decodePendingSave(encodePendingSave(save), seed);
        QVERIFY(back);
        QCOMPARE(back->id, save.id);
        QCOMPARE(back->groups, save.groups);
        QCOMPARE(back->rows.penjualan.size(), 1);
        QCOMPARE(back->rows.penjualan[0].amountText, u"4.000"_s);
    }

    void brokenTextHoldsNothing_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("not JSON") << QByteArray("{oops");
        QTest::newRow("no ID") << QByteArray(R"({"groups":[{"jumlah":1}],"rows":"{}"})");
        QTest::newRow("no groups") << QByteArray(R"({"id":"x","groups":[],"rows":"{}"})");
        QTest::newRow("an array") << QByteArray("[1,2]");
    }
    void brokenTextHoldsNothing()
    {
        QFETCH(QByteArray, text);
        quint64 seed = 0;
        QVERIFY(!decodePendingSave(text, seed));
    }

    // Rows are found by uid first, then by content; each taken row takes one row only.
    void takenRows()
    {
        EntryRows rows;
        rows.penjualan = {row(1, u"Penjualan #1"_s, u"100"_s), row(2, u"Penjualan #2"_s, u"100"_s),
                          row(3, u"Penjualan #3"_s, u"250"_s)};
        EntryRows taken;
        taken.penjualan = {row(2, u"Penjualan #2"_s, u"100"_s), row(90, u"Penjualan #9"_s, u"250"_s)};
        QCOMPARE(takenUids(rows, taken), (QSet<quint64>{2, 3}));

        removeTaken(rows, taken);
        QCOMPARE(rows.penjualan.size(), 1);
        QCOMPARE(rows.penjualan[0].uid, quint64(1));
        QCOMPARE(rows.penjualan[0].key, u"Penjualan #1"_s);

        // An edited row is no longer the one the save took.
        EntryRows edited;
        edited.penjualan = {row(2, u"Penjualan #1"_s, u"10"_s)};
        QVERIFY(takenUids(edited, taken).isEmpty());
    }
};

QTEST_MAIN(TransaksiPendingTest)
#include "transaksi_pending.moc"
