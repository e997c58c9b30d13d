#include "model/bahan_pokok_save.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace bahan_pokok_save;
using bahan_pokok_entry::Category;

namespace {

ItemRow item(const QString &id, const QString &nama, const QString &jumlah, const QString &harga, bool edited = false)
{
    return {id, nama, jumlah, u"kg"_s, harga, edited};
}

// A record as its JSON text, keys sorted, numbers as they travel.
QByteArray text(const QJsonValue &v)
{
    return QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact);
}

// One value as it travels.
QByteArray wire(const QJsonValue &v)
{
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
        QTest::newRow("whole quantity") << "2" << "6.000" << QByteArray("2 6000 12000") << "";
        QTest::newRow("blanks around the quantity") << " 2 " << "6.000" << QByteArray("2 6000 12000") << "";
        QTest::newRow("decimal point") << "1.5" << "12.500" << QByteArray("1.5 12500 18750") << "";
        QTest::newRow("decimal comma") << "1,5" << "12.500" << QByteArray("1.5 12500 18750") << "";
        QTest::newRow("exact total") << "1.1" << "12.500" << QByteArray("1.1 12500 13750") << "";
        QTest::newRow("fractional total") << "0,333" << "1.001" << QByteArray("0.333 1001 333.333") << "";
        QTest::newRow("empty quantity and price") << "" << "" << QByteArray("0 0 0") << "";
        QTest::newRow("largest total") << "1" << "9.223.372.036.854.775"
                                       << QByteArray("1 9223372036854775 9223372036854775") << "";
        QTest::newRow("letters") << "abc" << "1.000" << QByteArray()
                                 << "Jumlah \"abc\" untuk Bayam (USHABC-SAY001) bukan angka yang benar: "
                                    "tulis angka dengan paling banyak tiga desimal, mis. 1,5.";
        QTest::newRow("negative") << "-5" << "1.000" << QByteArray() << "Jumlah \"-5\" untuk Bayam";
        QTest::newRow("exponent") << "1e3" << "1.000" << QByteArray() << "Jumlah \"1e3\" untuk Bayam";
        QTest::newRow("four decimals") << "0,1234" << "1.000" << QByteArray() << "Jumlah \"0,1234\" untuk Bayam";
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
        const Items items{{u"Sayur"_s, {item(u"USHABC-SAY001"_s, u" Bayam "_s, jumlah, harga, true)}}};
        try {
            const QJsonArray records = purchaseRecords(u"USH-ABC-DEF-001"_s, QDate(2025, 1, 2), items);
            QVERIFY2(error.isEmpty(), "the row was accepted");
            QCOMPARE(records.size(), 1);
            const QJsonObject r = records.first().toObject();
            const QByteArray got = wire(r.value(u"jumlah"_s)) + ' ' + wire(r.value(u"harga"_s)) + ' '
                                 + wire(r.value(u"total"_s));
            QCOMPARE(got, sent);
        } catch (const SaveRefused &e) {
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
        QTest::newRow("untouched template") << "" << "" << false << false;
        QTest::newRow("blank quantity only") << "  " << "" << false << false;
        QTest::newRow("a quantity") << "2" << "" << false << true;
        QTest::newRow("a price") << "" << "5.000" << false << true;
        QTest::newRow("a zero quantity loaded") << "0" << "" << false << true;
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
        const Items items{{u"Sayur"_s, {item(u"A1"_s, u"Bayam"_s, jumlah, u"3.000"_s), item(u"A2"_s, u"Kol"_s, {}, {})}}};
        QCOMPARE(bahan_pokok_save::pointQuantities(items).size(), asked ? 1 : 0);
    }

    void pointQuantityQuestion()
    {
        const QString question = bahan_pokok_save::pointQuantityQuestion(
            {item(u"USHABC-SAY001"_s, u"Bayam"_s, u"1.000"_s, {}), item(u"USHABC-SAY002"_s, {}, u"2.500"_s, {})});
        QVERIFY2(question.startsWith(u"Jumlah \"1.000\" untuk Bayam (USHABC-SAY001) disimpan sebagai 1.\n"
                                     "Jumlah \"2.500\" untuk USHABC-SAY002 disimpan sebagai 2,5.\n"_s),
                 qPrintable(question));
        QVERIFY(question.endsWith(u"Simpan seperti ini?"_s));
    }

    void records()
    {
        const Items items{
            {u"Sayur"_s,
             {item(u"USHABC-SAY001"_s, u"Bayam"_s, u"2"_s, u"5.000"_s), item(u"USHABC-SAY002"_s, u"Kangkung"_s, {}, {}),
              item(u"USHABC-SAY003"_s, {}, {}, {}, true)}},
            {u"Kosong"_s, {}},
            {u"Bumbu"_s, {item(u"USHABC-BUM001"_s, u"Garam "_s, u"0,5"_s, u"8.000"_s)}},
        };
        const QJsonArray records = purchaseRecords(u"USH-ABC-DEF-001"_s, QDate(2025, 1, 2), items);
        QCOMPARE(records.size(), 3);
        QCOMPARE(text(records[0]),
                 QByteArray(R"({"harga":5000,"id_bahan":"USHABC-SAY001","id_usaha":"USH-ABC-DEF-001","jenis":"Sayur",)"
                            R"("jumlah":2,"nama_bahan":"Bayam","satuan":"kg","tanggal":"2025-01-02","total":10000})"));
        QCOMPARE(records[1].toObject().value(u"id_bahan"_s).toString(), u"USHABC-SAY003"_s);
        QCOMPARE(records[1].toObject().value(u"nama_bahan"_s).toString(), QString());
        QCOMPARE(text(records[2]),
                 QByteArray(R"({"harga":8000,"id_bahan":"USHABC-BUM001","id_usaha":"USH-ABC-DEF-001","jenis":"Bumbu",)"
                            R"("jumlah":0.5,"nama_bahan":"Garam ","satuan":"kg","tanggal":"2025-01-02","total":4000})"));
        QCOMPARE(purchaseRecords(u"USH-ABC-DEF-001"_s, QDate(2025, 1, 2), {}), QJsonArray());
    }

    // One bad row refuses the whole save, also when it comes after good ones.
    void refusalReturnsNothing_data()
    {
        QTest::addColumn<Items>("items");
        QTest::addColumn<QString>("error");
        QTest::newRow("bad quantity in the last row")
            << Items{{u"Sayur"_s, {item(u"A-001"_s, u"Bayam"_s, u"1"_s, u"1"_s)}},
                     {u"Bumbu"_s, {item(u"A-002"_s, {}, u"satu"_s, {})}}}
            << u"Jumlah \"satu\" untuk A-002 bukan angka"_s;
        QTest::newRow("one ID in two categories")
            << Items{{u"Sayur"_s, {item(u"USHABC-SAY001"_s, u"Bayam"_s, u"1"_s, u"1"_s)}},
                     {u"Sayuran"_s, {item(u"USHABC-SAY001"_s, u"Wortel"_s, u"2"_s, u"1"_s)}}}
            << u"ID USHABC-SAY001 dipakai dua barang: Bayam (USHABC-SAY001) dan Wortel (USHABC-SAY001)."_s;
    }
    void refusalReturnsNothing()
    {
        QFETCH(Items, items);
        QFETCH(QString, error);
        try {
            purchaseRecords(u"USH-ABC-DEF-001"_s, QDate(2025, 1, 2), items);
            QFAIL("the save was not refused");
        } catch (const SaveRefused &e) {
            QVERIFY2(QString::fromUtf8(e.what()).startsWith(error), e.what());
        }
    }

    void duplicateOfAnUnsentRowIsNoConflict()
    {
        const Items items{{u"Sayur"_s, {item(u"USHABC-SAY001"_s, u"Bayam"_s, u"1"_s, u"1"_s)}},
                          {u"Sayuran"_s, {item(u"USHABC-SAY001"_s, u"Wortel"_s, {}, {})}}};
        QCOMPARE(purchaseRecords(u"USH-ABC-DEF-001"_s, QDate(2025, 1, 2), items).size(), 1);
    }
};

QTEST_APPLESS_MAIN(BahanPokokSaveTest)
#include "bahan_pokok_save.moc"
