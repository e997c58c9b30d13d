/*
 * Checks how a save is built and how its answer is taken back. Typed quantities and prices are
 * read and checked, a total is worked out, and edited rows become purchase records; any bad sent
 * row refuses the whole save with a SaveRefused message. sentRows keeps the rows as typed, and
 * applyAnswer later sets them against the answer's versions, renamed IDs and conflicts, reporting
 * renamed and kept rows as messages. Local helpers print JSON values as the exact text they travel
 * as.
 */
#include "model/bahan_pokok_save.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <tuple>

using namespace Qt::StringLiterals;
using namespace bahan_pokok_save;
using bahan_pokok_entry::Category;

namespace {

ItemRow item(const QString &id, const QString &nama, const QString &jumlah, const QString &harga, bool edited = false)
{
    // Every row built here has unit kg; versi and baru keep ItemRow's defaults.
    return {id, nama, jumlah, u"kg"_s, harga, edited};
}

// A record as its JSON text, keys sorted, numbers as they travel.
QByteArray text(const QJsonValue &v)
{
    // QJsonObject keeps its keys sorted, so the compact text compares stably; a value that is not
    // an object prints as {}.
    return QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact);
}

// One value as it travels.
QByteArray wire(const QJsonValue &v)
{
    // QJsonDocument writes only arrays and objects, so the value is wrapped in a one-element array
    // and the brackets cut off: 1.5 becomes [1.5], then 1.5.
    const QByteArray doc = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
    return doc.mid(1, doc.size() - 2);
}

} // namespace

class BahanPokokSaveTest : public QObject
{
    Q_OBJECT

private slots:
    // The quantity, price and total one row sends; an empty error means the row is accepted, else
    // the message starts with it.
    void priced_data()
    {
        QTest::addColumn<QString>("jumlah");
        QTest::addColumn<QString>("harga");
        QTest::addColumn<QByteArray>("sent");   // "jumlah harga total" as JSON texts
        QTest::addColumn<QString>("error");
        // A price is read with "." grouping thousands, so 6.000 is 6000, and 2 × 6000 gives 12000.
        QTest::newRow("whole quantity") << "2" << "6.000" << QByteArray("2 6000 12000") << "";
        QTest::newRow("blanks around the quantity") << " 2 " << "6.000" << QByteArray("2 6000 12000") << "";
        // A quantity takes a point or a comma as its decimal mark: 1.5 × 12500 = 18750.
        QTest::newRow("decimal point") << "1.5" << "12.500" << QByteArray("1.5 12500 18750") << "";
        QTest::newRow("decimal comma") << "1,5" << "12.500" << QByteArray("1.5 12500 18750") << "";
        // 1.1 × 12500 must come out as 13750 exactly, with no binary rounding left over.
        QTest::newRow("exact total") << "1.1" << "12.500" << QByteArray("1.1 12500 13750") << "";
        // The total keeps three decimals: 0.333 × 1001 = 333.333.
        QTest::newRow("fractional total") << "0,333" << "1.001" << QByteArray("0.333 1001 333.333") << "";
        QTest::newRow("empty quantity and price") << "" << "" << QByteArray("0 0 0") << "";
        // The largest total accepted; one more in the price, as in the "total out of range" row,
        // is refused.
        QTest::newRow("largest total") << "1" << "9.223.372.036.854.775"
                                       << QByteArray("1 9223372036854775 9223372036854775") << "";
        // Refusals name the item by its trimmed name and its ID.
        QTest::newRow("letters") << "abc" << "1.000" << QByteArray()
                                 << "Jumlah \"abc\" untuk Bayam (USHABC-SAY001) bukan angka yang benar: "
                                    "tulis angka dengan paling banyak tiga desimal, mis. 1,5.";
        QTest::newRow("negative") << "-5" << "1.000" << QByteArray() << "Jumlah \"-5\" untuk Bayam";
        QTest::newRow("exponent") << "1e3" << "1.000" << QByteArray() << "Jumlah \"1e3\" untuk Bayam";
        // More than three decimals is refused.
        QTest::newRow("four decimals") << "0,1234" << "1.000" << QByteArray() << "Jumlah \"0,1234\" untuk Bayam";
        // One above the largest signed 64-bit integer.
        QTest::newRow("price past 64 bits") << "1" << "9.223.372.036.854.775.808" << QByteArray()
                                            << "Harga untuk Bayam (USHABC-SAY001) melebihi batas yang dapat disimpan.";
        QTest::newRow("price with letters") << "1" << "12a" << QByteArray()
                                            << "Harga \"12a\" untuk Bayam (USHABC-SAY001) bukan angka yang benar.";
        QTest::newRow("total out of range") << "1" << "9.223.372.036.854.776" << QByteArray()
                                            << "Total untuk Bayam (USHABC-SAY001) melebihi batas yang dapat disimpan.";
        QTest::newRow("fractional total too long to send exactly")
            << "1,5" << "1.000.000.000.001" << QByteArray() << "Total untuk Bayam (USHABC-SAY001) melebihi batas";
        QTest::newRow("fractional quantity too long to send exactly")
            << "1000000000000,5" << "0" << QByteArray() << "Jumlah untuk Bayam (USHABC-SAY001) melebihi batas";
    }
    void priced()
    {
        QFETCH(QString, jumlah);
        QFETCH(QString, harga);
        QFETCH(QByteArray, sent);
        QFETCH(QString, error);
        // The row is marked edited so it is sent, and its name carries blanks that the messages
        // trim.
        const Items items{{u"Sayur"_s, {item(u"USHABC-SAY001"_s, u" Bayam "_s, jumlah, harga, true)}}};
        try {
            const QJsonArray records = purchaseRecords(items);
            QVERIFY2(error.isEmpty(), "the row was accepted");
            QCOMPARE(records.size(), 1);
            const QJsonObject r = records.first().toObject();
            // The record holds only quantity and price, so the total is read from priced() on the
            // same row.
            const QByteArray got = wire(r.value(u"jumlah"_s)) + ' ' + wire(r.value(u"harga"_s)) + ' '
                                 + wire(*bahan_pokok_save::priced(items[0].rows[0]).total.toJsonExact());
            QCOMPARE(got, sent);
        } catch (const SaveRefused &e) {
            // A refusal where none was expected fails with its message; otherwise only the
            // message's start is compared.
            QVERIFY2(!error.isEmpty(), e.what());
            QVERIFY2(QString::fromUtf8(e.what()).startsWith(error), e.what());
        }
    }

    // Which rows a save sends.
    void isSent_data()
    {
        QTest::addColumn<QString>("jumlah");
        QTest::addColumn<QString>("harga");
        QTest::addColumn<bool>("edited");
        QTest::addColumn<bool>("sent");
        // Only an edited row is sent: values as read go nowhere, while an edited row that was
        // emptied is still sent.
        QTest::newRow("untouched template") << "" << "" << false << false;
        QTest::newRow("a quantity as read") << "2" << "" << false << false;
        QTest::newRow("a price as read") << "" << "5.000" << false << false;
        QTest::newRow("a quantity typed") << "2" << "" << true << true;
        QTest::newRow("edited, then emptied") << "" << "" << true << true;
    }
    void isSent()
    {
        QFETCH(QString, jumlah);
        QFETCH(QString, harga);
        QFETCH(bool, edited);
        QFETCH(bool, sent);
        QCOMPARE(bahan_pokok_save::isSent(item(u"X-001"_s, u"Bayam"_s, jumlah, harga, edited)), sent);
    }

    // A quantity that reads like a thousand grouped by "." is asked about; a fraction written
    // otherwise, a comma, or a row not sent is not.
    void pointQuantities_data()
    {
        QTest::addColumn<QString>("jumlah");
        QTest::addColumn<bool>("asked");
        // One point followed by exactly three digits, with a digit before it, could mean a
        // thousand; surrounding blanks are trimmed first.
        QTest::newRow("one thousand") << u"1.000"_s << true;
        QTest::newRow("blanks around") << u" 12.500 "_s << true;
        QTest::newRow("one decimal") << u"1.5"_s << false;
        QTest::newRow("two decimals") << u"1.25"_s << false;
        QTest::newRow("comma") << u"1,000"_s << false;
        QTest::newRow("two points") << u"1.000.000"_s << false;
        QTest::newRow("whole") << u"1000"_s << false;
        QTest::newRow("nothing before the point") << u".000"_s << false;
    }
    void pointQuantities()
    {
        QFETCH(QString, jumlah);
        QFETCH(bool, asked);
        // Only A1 is edited and so sent; A3 holds the same quantity but is not sent, so at most
        // one row is asked about.
        const Items items{{u"Sayur"_s, {item(u"A1"_s, u"Bayam"_s, jumlah, u"3.000"_s, true), item(u"A2"_s, u"Kol"_s, {}, {}),
                                        item(u"A3"_s, u"Kol"_s, jumlah, {})}}};
        QCOMPARE(bahan_pokok_save::pointQuantities(items).size(), asked ? 1 : 0);
    }

    void pointQuantityQuestion()
    {
        // Each asked row gets a line naming it by name and ID, or by ID alone when nameless, and
        // the value it will be saved as, written with a decimal comma.
        const QString question = bahan_pokok_save::pointQuantityQuestion(
            {item(u"USHABC-SAY001"_s, u"Bayam"_s, u"1.000"_s, {}), item(u"USHABC-SAY002"_s, {}, u"2.500"_s, {})});
        QVERIFY2(question.startsWith(u"Jumlah \"1.000\" untuk Bayam (USHABC-SAY001) disimpan sebagai 1.\n"
                                     "Jumlah \"2.500\" untuk USHABC-SAY002 disimpan sebagai 2,5.\n"_s),
                 qPrintable(question));
        QVERIFY(question.endsWith(u"Simpan seperti ini?"_s));
    }

    void records()
    {
        ItemRow bayam = item(u"USHABC-SAY001"_s, u"Bayam"_s, u"2"_s, u"5.000"_s, true);
        bayam.versi = 41;
        ItemRow baru = item(u"USHABC-SAY003"_s, {}, {}, {}, true);
        baru.versi = 0;
        baru.baru = true;
        ItemRow garam = item(u"USHABC-BUM001"_s, u"Garam "_s, u"0,5"_s, u"8.000"_s, true);   // version not known yet
        const Items items{
            {u"Sayur"_s, {bayam, item(u"USHABC-SAY002"_s, u"Kangkung"_s, u"1"_s, u"2.000"_s), baru}},
            {u"Kosong"_s, {}},
            {u"Bumbu"_s, {garam}},
        };
        const QJsonArray records = purchaseRecords(items);
        // Kangkung is not edited and the empty Kosong category adds nothing, so three records
        // remain.
        QCOMPARE(records.size(), 3);
        QCOMPARE(text(records[0]),
                 QByteArray(R"({"baru":false,"harga":5000,"id_bahan":"USHABC-SAY001","jenis":"Sayur","jumlah":2,)"
                            R"("nama_bahan":"Bayam","satuan":"kg","versi":41})"));
        // A new row with empty fields sends zeros and baru true.
        QCOMPARE(text(records[1]),
                 QByteArray(R"({"baru":true,"harga":0,"id_bahan":"USHABC-SAY003","jenis":"Sayur","jumlah":0,)"
                            R"("nama_bahan":"","satuan":"kg","versi":0})"));
        // A version not known is sent as 0; the name goes as typed, trailing blank included, and
        // 0,5 goes as 0.5.
        QCOMPARE(text(records[2]),
                 QByteArray(R"({"baru":false,"harga":8000,"id_bahan":"USHABC-BUM001","jenis":"Bumbu","jumlah":0.5,)"
                            R"("nama_bahan":"Garam ","satuan":"kg","versi":0})"));
        // No items give an empty array, not a refusal.
        QCOMPARE(purchaseRecords({}), QJsonArray());
        // sentRows keeps the values as typed, under id and nama, for applyAnswer to compare later.
        const QJsonArray sent = sentRows(items);
        QCOMPARE(sent.size(), 3);
        QCOMPARE(text(sent[2]), QByteArray(R"({"baru":false,"harga":"8.000","id":"USHABC-BUM001","jenis":"Bumbu",)"
                                           R"("jumlah":"0,5","nama":"Garam ","satuan":"kg","versi":0})"));
    }

    // A save's answer on the rows it sent: versions, new IDs, rows left as stored, rows that moved
    // on or went meanwhile.
    void applyAnswer()
    {
        ItemRow bayam = item(u"USHABC-SAY001"_s, u"Bayam"_s, u"2"_s, u"5.000"_s, true);
        bayam.versi = 41;
        ItemRow kol = item(u"USHABC-SAY002"_s, u"Kol"_s, u"2"_s, u"1.000"_s, true);
        kol.versi = 42;
        ItemRow baru = item(u"USHABC-SAY003"_s, u"Wortel"_s, u"1"_s, {}, true);
        baru.versi = 0;
        baru.baru = true;
        ItemRow sawi = item(u"USHABC-SAY004"_s, u"Sawi"_s, u"1"_s, {}, true);
        sawi.versi = 0;
        ItemRow gone = item(u"USHABC-SAY009"_s, u"Terong"_s, u"1"_s, {}, true);
        gone.versi = 7;
        Items items{{u"Sayur"_s, {bayam, kol, baru, sawi, gone}}};
        // Taken before the changes below, as at the moment of saving.
        const QJsonArray sent = sentRows(items);
        bahan_pokok_entry::IdLists used;
        // The new row's ID is in used, so the rename can swap it.
        used[u"Sayur"_s] = QStringList{u"USHABC-SAY003"_s};

        // Meanwhile Bayam was typed into again, and Terong removed; Sawi moved on through an earlier answer.
        items[0].rows[0].jumlah = u"3"_s;
        // Drops Terong, so rows[3] is then Sawi.
        items[0].rows.removeLast();
        items[0].rows[3].versi = 50;
        const QJsonObject answer = QJsonDocument::fromJson(R"({
            "versi": {"USHABC-SAY001": 60, "USHABC-SAY005": 61, "USHABC-SAY004": 62, "USHABC-SAY009": 63},
            "ganti": [{"dari": "USHABC-SAY003", "ke": "USHABC-SAY005"}],
            "bentrok": [{"id_bahan": "USHABC-SAY002",
                         "tersimpan": {"jenis": "Sayur", "nama_bahan": "Kol", "jumlah": 5, "satuan": "kg",
                                       "harga": 1200, "versi": 58}}]})").object();
        const Outcome out = bahan_pokok_save::applyAnswer(items, used, sent, answer);
        const QList<ItemRow> &rows = items[0].rows;
        // Terong's version 63 finds no row and is ignored.
        QCOMPARE(rows.size(), 4);
        // Bayam takes version 60 but stays edited with its new quantity, since it changed after
        // being sent.
        QCOMPARE((std::tuple(rows[0].versi, rows[0].edited, rows[0].jumlah)), (std::tuple(qint64(60), true, u"3"_s)));
        // Kol's conflict puts the stored values back, the price grouped as 1.200, at version 58
        // and not edited.
        QCOMPARE((std::tuple(rows[1].jumlah, rows[1].harga, rows[1].versi, rows[1].edited)),
                 (std::tuple(u"5"_s, u"1.200"_s, qint64(58), false)));
        // Wortel is renamed to SAY005 and takes that ID's version 61; it is no longer new or
        // edited.
        QCOMPARE((std::tuple(rows[2].id, rows[2].versi, rows[2].edited, rows[2].baru)),
                 (std::tuple(u"USHABC-SAY005"_s, qint64(61), false, false)));
        // Sawi had moved on from the version 0 it was sent at, so the answer's 62 is not applied.
        QCOMPARE(rows[3].versi, qint64(50));
        // used swaps the old ID for the new one.
        QCOMPARE(used.value(u"Sayur"_s), QStringList{u"USHABC-SAY005"_s});
        QCOMPARE(out.renamed.size(), 1);
        QCOMPARE(renamedMessage(out.renamed),
                 u"ID USHABC-SAY003 sudah dipakai barang lain, jadi Wortel disimpan dengan ID USHABC-SAY005."_s);
        QCOMPARE(out.kept, QStringList{u"Kol (USHABC-SAY002)"_s});
        QCOMPARE(keptMessage(out.kept), u"Tidak disimpan karena sudah diubah di perangkat lain: Kol (USHABC-SAY002)."
                                        " Yang tersimpan sekarang ditampilkan."_s);
    }

    // A row whose stored row is gone since it was read shows none stored, under its name and unit.
    void applyAnswerKeepsAGoneRowGone()
    {
        ItemRow kol = item(u"USHABC-SAY002"_s, u"Kol"_s, u"2"_s, u"1.000"_s, true);
        kol.versi = 42;
        Items items{{u"Sayur"_s, {kol}}};
        bahan_pokok_entry::IdLists used;
        const Outcome out = bahan_pokok_save::applyAnswer(
            items, used, sentRows(items),
            QJsonDocument::fromJson(R"({"versi": {}, "ganti": [], "bentrok": [{"id_bahan": "USHABC-SAY002",
                                        "tersimpan": null}]})").object());
        ItemRow expected = item(u"USHABC-SAY002"_s, u"Kol"_s, {}, {});
        expected.versi = 0;
        // Name and unit stay, while quantity and price go empty at version 0, not edited.
        QCOMPARE(items[0].rows[0], expected);
        QCOMPARE(out.kept.size(), 1);
    }

    // One bad row refuses the whole save, also when it comes after good ones.
    void refusalReturnsNothing_data()
    {
        QTest::addColumn<Items>("items");
        QTest::addColumn<QString>("error");
        // The good first row does not prevent the refusal.
        QTest::newRow("bad quantity in the last row")
            << Items{{u"Sayur"_s, {item(u"A-001"_s, u"Bayam"_s, u"1"_s, u"1"_s, true)}},
                     {u"Bumbu"_s, {item(u"A-002"_s, {}, u"satu"_s, {}, true)}}}
            << u"Jumlah \"satu\" untuk A-002 bukan angka"_s;
        // Two sent rows with one ID are refused, and the message names both.
        QTest::newRow("one ID in two categories")
            << Items{{u"Sayur"_s, {item(u"USHABC-SAY001"_s, u"Bayam"_s, u"1"_s, u"1"_s, true)}},
                     {u"Sayuran"_s, {item(u"USHABC-SAY001"_s, u"Wortel"_s, u"2"_s, u"1"_s, true)}}}
            << u"ID USHABC-SAY001 dipakai dua barang: Bayam (USHABC-SAY001) dan Wortel (USHABC-SAY001)."_s;
    }
    void refusalReturnsNothing()
    {
        QFETCH(Items, items);
        QFETCH(QString, error);
        try {
            purchaseRecords(items);
            // Reaching this line means purchaseRecords returned instead of throwing.
            QFAIL("the save was not refused");
        } catch (const SaveRefused &e) {
            QVERIFY2(QString::fromUtf8(e.what()).startsWith(error), e.what());
        }
    }

    void duplicateOfAnUnsentRowIsNoConflict()
    {
        const Items items{{u"Sayur"_s, {item(u"USHABC-SAY001"_s, u"Bayam"_s, u"1"_s, u"1"_s, true)}},
                          {u"Sayuran"_s, {item(u"USHABC-SAY001"_s, u"Wortel"_s, u"2"_s, {})}}};
        // The Sayuran row is not edited and so not sent, and its repeated ID causes no clash.
        QCOMPARE(purchaseRecords(items).size(), 1);
    }
};

QTEST_APPLESS_MAIN(BahanPokokSaveTest)
#include "bahan_pokok_save.moc"
