// The feedback form's checks and the row it sends: nulls for what is missing, trimmed texts, the
// column order kept in the hook's JSON, and a form body that survives "+", "&" and "%".

#include "model/feedback.h"

#include <QJsonDocument>
#include <QTest>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

// Data-driven tests for the feedback namespace: field checks, the length counter, the row built
// from a draft, the form-encoded hook body and the log line.
class TestFeedback : public QObject
{
    Q_OBJECT

private slots:
    void validation_data();
    void validation();
    void counter_data();
    void counter();
    void rowColumns_data();
    void rowColumns();
    void hookBodyDecodesToRow();
    void logDetail_data();
    void logDetail();
};

void TestFeedback::validation_data()
{
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("subjectError");
    QTest::addColumn<QString>("messageError");

    // A subject of only blanks and a tab counts as empty, so it gets "Wajib diisi". The message is
    // long enough, so it expects no error (a null QString).
    QTest::newRow("subject of blanks") << u"  \t "_s << u"cukup panjang"_s << u"Wajib diisi"_s << QString();
    // The message is trimmed before it is counted. "   123456789   " keeps 9 characters, one short
    // of the 10 minimum, even though the raw text is 15 long.
    QTest::newRow("nine characters plus blanks") << u"a"_s << u"   123456789   "_s << QString() << u"Minimal 10 karakter"_s;
    // " 1234567890 " trims to exactly 10 characters, the boundary that passes.
    QTest::newRow("ten characters") << u"a"_s << u" 1234567890 "_s << QString() << QString();
    // Null inputs must produce both errors at once, so the two checks are independent of each
    // other.
    QTest::newRow("both empty") << QString() << QString() << u"Wajib diisi"_s << u"Minimal 10 karakter"_s;
}

void TestFeedback::validation()
{
    QFETCH(QString, subject);
    QFETCH(QString, message);
    QFETCH(QString, subjectError);
    QFETCH(QString, messageError);
    QCOMPARE(feedback::subjectError(subject), subjectError);
    QCOMPARE(feedback::messageError(message), messageError);
}

void TestFeedback::counter_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("counter");
    QTest::newRow("empty") << 0 << u"0 / 2000"_s;
    // The counter shows the cap itself when the length reaches 2000, as "length / 2000".
    QTest::newRow("at the cap") << 2000 << u"2000 / 2000"_s;
}

void TestFeedback::counter()
{
    QFETCH(int, length);
    QFETCH(QString, counter);
    QCOMPARE(feedback::counterText(length), counter);
}

void TestFeedback::rowColumns_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("idUsaha");
    QTest::addColumn<int>("rating");   // 0: none
    // The expected JSON is compared byte for byte, so it fixes the column order (user_id first,
    // id_kirim last) as well as the values. Missing email, id_usaha and rating become JSON null
    // rather than empty strings.
    QTest::addColumn<QByteArray>("json");

    QTest::newRow("everything missing")
        << QString() << QString() << 0
        << QByteArray(R"({"user_id":"u1","user_email":null,"id_usaha":null,"kategori":"Lainnya","subject":"Judul",)"
                      R"("message":"Isi pesan panjang","rating":null,"app_version":null,"device_info":null,)"
                      R"("created_at":"2026-03-04T05:06:07.089","id_kirim":"k1"})");
    // app_version and device_info stay null even when everything in the draft is given.
    QTest::newRow("everything given")
        << u"a@b.id"_s << u"USH-ABC-DEF-001"_s << 4
        << QByteArray(R"({"user_id":"u1","user_email":"a@b.id","id_usaha":"USH-ABC-DEF-001","kategori":"Lainnya",)"
                      R"("subject":"Judul","message":"Isi pesan panjang","rating":4,"app_version":null,)"
                      R"("device_info":null,"created_at":"2026-03-04T05:06:07.089","id_kirim":"k1"})");
}

void TestFeedback::rowColumns()
{
    QFETCH(QString, email);
    QFETCH(QString, idUsaha);
    QFETCH(int, rating);
    QFETCH(QByteArray, json);
    // The subject and message carry surrounding blanks, a newline and a tab. The expected JSON
    // holds "Judul" and "Isi pesan panjang", so row() trims both. A rating of 0 maps to nullopt
    // and then to null.
    feedback::Draft d{idUsaha, u"Lainnya"_s, u"  Judul \n"_s, u"\tIsi pesan panjang  "_s,
                      rating ? std::optional<int>(rating) : std::nullopt};
    // The time and id_kirim are passed in, so the output is fixed. QTime(5, 6, 7, 89) is written
    // as local ISO text with milliseconds, "05:06:07.089", with no zone suffix.
    const auto row = feedback::row(u"u1"_s, email, d, QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 89)), u"k1"_s);
    QCOMPARE(jsonObjectText(row), json);
    // The insert carries the same values.
    QCOMPARE(feedback::rowObject(row), QJsonDocument::fromJson(json).object());
}

void TestFeedback::hookBodyDecodesToRow()
{
    // The subject holds every character that matters to form encoding ("+", "&", "=", "%"), a
    // non-ASCII letter and a newline.
    feedback::Draft d{{}, u"Lainnya"_s, u"a + b & c = d % é\nbaris dua"_s, u"pesan yang cukup"_s, 5};
    const auto row = feedback::row(u"u1"_s, {}, d, QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)), u"k1"_s);
    // The body is expected to be a single "payload=" field whose value is the percent-encoded JSON
    // text of the row.
    const QByteArray body = feedback::hookBody(row);
    // One field; a form decoder that reads "+" as a space must still get the subject back.
    QVERIFY(!body.contains('+'));
    // With no raw "&" the body cannot split into several fields. With no raw "+" a decoder that
    // reads "+" as a space cannot change it.
    QVERIFY(!body.contains('&'));
    QVERIFY(body.startsWith("payload="));
    // Skips the 8 bytes of "payload=" and maps "+" to a space as a form decoder would, then
    // percent-decodes. The result must be byte-identical to the row's JSON.
    QString decoded = QString::fromUtf8(body.mid(8)).replace(u'+', u' ');
    decoded = QUrl::fromPercentEncoding(decoded.toUtf8());
    QCOMPARE(decoded.toUtf8(), jsonObjectText(row));
    // After the round trip, the subject must still carry its newline and the symbols unchanged.
    QCOMPARE(QJsonDocument::fromJson(decoded.toUtf8()).object().value(u"subject"_s).toString(),
             u"a + b & c = d % é\nbaris dua"_s);
}

void TestFeedback::logDetail_data()
{
    QTest::addColumn<int>("rating");
    QTest::addColumn<QString>("detail");
    // A missing rating is shown as "-". Category and rating are joined by a bullet.
    QTest::newRow("no rating") << 0 << u"Kategori: Lainnya • Rating: -"_s;
    QTest::newRow("rated") << 3 << u"Kategori: Lainnya • Rating: 3"_s;
}

void TestFeedback::logDetail()
{
    QFETCH(int, rating);
    QFETCH(QString, detail);
    QCOMPARE(feedback::logDetail(u"Lainnya"_s, rating ? std::optional<int>(rating) : std::nullopt), detail);
}

QTEST_GUILESS_MAIN(TestFeedback)
#include "feedback.moc"
