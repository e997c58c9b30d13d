/*
 * Tests the store for stock saves that are still pending, and the handling of a save's answer.
 * Each pending save is filed under a key made from its table, business code and day, and is
 * encoded as an id with its rows; texts missing either part decode to nothing. A save's answer
 * rebases later stored rows: each row's version moves on only when it still holds the version that
 * was sent. Rows named as conflicts become names for a single message telling that they were not
 * saved.
 */
#include "model/stok_simpan.h"

#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace stok_simpan;

namespace {

// Single quotes become double quotes so the JSON literals need no escapes; no test text can hold
// an apostrophe.
QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json).replace('\'', '"')).object();
}

QJsonArray array(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json).replace('\'', '"')).array();
}

} // namespace

class StokSimpanTest : public QObject
{
    Q_OBJECT

private slots:
    void pending()
    {
        // The key joins the table prefix, the business code and the ISO day with underscores.
        QCOMPARE(pendingKey(kLaporanStok, u"USH-AAA-AAA-001"_s, QDate(2025, 3, 4)),
                 u"laporan_stok_simpan_USH-AAA-AAA-001_2025-03-04"_s);
        QCOMPARE(pendingKey(kBahanPokok, u"USH-AAA-AAA-001"_s, QDate(2025, 3, 4)),
                 u"bahan_pokok_simpan_USH-AAA-AAA-001_2025-03-04"_s);
        const Pending kept{u"e0000000-0000-4000-8000-000000000001"_s, array("[{'id_bahan':'TOM','versi':4}]")};
        // A round trip must give back the same id and the same rows.
        QCOMPARE(decodePending(encodePending(kept)), std::optional<Pending>(kept));
    }

    void notAPendingSave_data()
    {
        QTest::addColumn<QByteArray>("text");
        // Each of these must decode to nothing: empty text, broken JSON, a missing or empty id, or
        // rows that are not a list.
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not JSON") << QByteArray("{\"id\": ");
        QTest::newRow("no ID") << QByteArray(R"({"rows": []})");
        QTest::newRow("empty ID") << QByteArray(R"({"id": "", "rows": []})");
        QTest::newRow("rows not a list") << QByteArray(R"({"id": "x", "rows": {}})");
    }
    void notAPendingSave()
    {
        QFETCH(QByteArray, text);
        QVERIFY(!decodePending(text));
    }

    // A save's answer moves each stored row on from the version it was sent with, and only rows
    // that still hold that version: a row named as changed elsewhere, or one that moved on by
    // another answer meanwhile, keeps its own.
    void rebase()
    {
        const QJsonArray sent = array("[{'id_bahan':'TOM','versi':4},{'id_bahan':'KOL','versi':0},"
                                      "{'id_bahan':'GRM','versi':7}]");
        const QJsonObject answer = object("{'disimpan':2,'versi':{'TOM':11,'KOL':12},"
                                          "'bentrok':[{'id_bahan':'GRM','nama_bahan':'Garam'}]}");
        // Only ids in the answer's versi map get a move, from the sent versi to the new one; GRM
        // is a conflict with no new version, so two moves.
        const QHash<QString, Rebase> moves = rebases(sent, answer);
        QCOMPARE(moves.size(), 2);
        QCOMPARE((std::pair(moves[u"TOM"_s].dari, moves[u"TOM"_s].ke)), (std::pair(qint64(4), qint64(11))));
        QCOMPARE((std::pair(moves[u"KOL"_s].dari, moves[u"KOL"_s].ke)), (std::pair(qint64(0), qint64(12))));

        // TOM still holds 4 and moves to 11, keeping its other fields; KOL now holds 9, not the 0
        // it was sent with, so it stays.
        const QJsonArray later = rebased(array("[{'id_bahan':'TOM','versi':4,'ambil':3},{'id_bahan':'KOL','versi':9},"
                                               "{'id_bahan':'GRM','versi':7}]"),
                                         moves);
        QCOMPARE(later, array("[{'id_bahan':'TOM','versi':11,'ambil':3},{'id_bahan':'KOL','versi':9},"
                              "{'id_bahan':'GRM','versi':7}]"));
    }

    void conflicts()
    {
        const QJsonObject answer = object("{'bentrok':[{'id_bahan':'GRM','nama_bahan':' Garam '},"
                                          "{'id_bahan':'X-1','nama_bahan':''},{'id_bahan':'X-2'}]}");
        // Names are trimmed; an empty or missing nama_bahan falls back to id_bahan.
        QCOMPARE(conflictNames(answer), (QStringList{u"Garam"_s, u"X-1"_s, u"X-2"_s}));
        QCOMPARE(conflictNames(object("{'disimpan':1,'versi':{}}")), QStringList());
        // The names are joined with ", " inside one fixed sentence.
        QCOMPARE(stokConflictMessage({u"Garam"_s, u"Kol"_s}),
                 u"Tidak disimpan karena sudah diubah di perangkat lain: Garam, Kol. Data terbaru dimuat ulang."_s);
    }
};

// QTEST_APPLESS_MAIN creates no application object, since every call here is a plain function on
// JSON.
QTEST_APPLESS_MAIN(StokSimpanTest)
#include "stok_simpan.moc"
