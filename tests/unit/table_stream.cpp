// The live table's ordered rows: each change placed by binary search, found by its primary key,
// told as the steps a list model takes; checked case by case and against the plain merge and sort
// over long random runs.
#include "backend/realtime.h"
#include "backend/rest_json.h"
#include "backend/table_stream.h"

#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QJsonObject row(int id, const QJsonValue &w, const QString &v = {})
{
    QJsonObject o{{u"id"_s, id}, {u"w"_s, w}};
    if (!v.isEmpty())
        o.insert(u"v"_s, v);
    return o;
}

PostgresChange change(ChangeEvent type, const QJsonObject &record)
{
    PostgresChange c;
    c.type = type;
    c.table = u"t"_s;
    if (type == ChangeEvent::Delete)
        c.oldRecord = QJsonObject{{u"id"_s, record.value(u"id"_s)}};   // a delete carries its key only
    else
        c.record = record;
    return c;
}

QList<int> ids(const QList<QJsonObject> &rows)
{
    QList<int> out;
    for (const QJsonObject &o : rows)
        out << o.value(u"id"_s).toInt();
    return out;
}

// The rows a list model holds after replaying the edits onto the earlier rows.
QList<int> replayed(QList<int> before, const QList<RowEdit> &edits)
{
    for (const RowEdit &e : edits) {
        if (e.kind == RowEdit::Kind::Insert)
            before.insert(e.row, e.record.value(u"id"_s).toInt());
        else if (e.kind == RowEdit::Kind::Remove)
            before.removeAt(e.row);
        else
            before[e.row] = e.record.value(u"id"_s).toInt();
    }
    return before;
}

using Edits = QList<std::tuple<RowEdit::Kind, int>>;

Edits steps(const QList<RowEdit> &edits)
{
    Edits out;
    for (const RowEdit &e : edits)
        out << std::tuple{e.kind, e.row};
    return out;
}

} // namespace

Q_DECLARE_METATYPE(PostgresChange)

class TableStreamRows : public QObject
{
    Q_OBJECT
private slots:
    // Newest first: 1 (10:00), 2 (09:00), 3 (08:00).
    void changesInPlace_data()
    {
        QTest::addColumn<PostgresChange>("change");
        QTest::addColumn<Edits>("edits");
        QTest::addColumn<QList<int>>("after");
        using K = RowEdit::Kind;
        QTest::newRow("newest on top") << change(ChangeEvent::Insert, row(4, u"11:00"_s)) << Edits{{K::Insert, 0}}
                                       << QList<int>{4, 1, 2, 3};
        QTest::newRow("between") << change(ChangeEvent::Insert, row(4, u"08:30"_s)) << Edits{{K::Insert, 2}}
                                 << QList<int>{1, 2, 4, 3};
        QTest::newRow("oldest at the end") << change(ChangeEvent::Insert, row(4, u"07:00"_s)) << Edits{{K::Insert, 3}}
                                           << QList<int>{1, 2, 3, 4};
        QTest::newRow("a tie goes after its equal") << change(ChangeEvent::Insert, row(4, u"09:00"_s))
                                                    << Edits{{K::Insert, 2}} << QList<int>{1, 2, 4, 3};
        QTest::newRow("no time: after every time") << change(ChangeEvent::Insert, row(4, QJsonValue()))
                                                   << Edits{{K::Insert, 3}} << QList<int>{1, 2, 3, 4};
        QTest::newRow("update in place") << change(ChangeEvent::Update, row(2, u"09:00"_s, u"baru"_s))
                                         << Edits{{K::Replace, 1}} << QList<int>{1, 2, 3};
        QTest::newRow("update that moves") << change(ChangeEvent::Update, row(3, u"12:00"_s))
                                           << Edits{{K::Remove, 2}, {K::Insert, 0}} << QList<int>{3, 1, 2};
        QTest::newRow("a repeated insert replaces") << change(ChangeEvent::Insert, row(1, u"10:00"_s, u"lagi"_s))
                                                    << Edits{{K::Replace, 0}} << QList<int>{1, 2, 3};
        QTest::newRow("update of a row not held adds it") << change(ChangeEvent::Update, row(9, u"08:45"_s))
                                                          << Edits{{K::Insert, 2}} << QList<int>{1, 2, 9, 3};
        QTest::newRow("delete by key alone") << change(ChangeEvent::Delete, row(2, QJsonValue()))
                                             << Edits{{K::Remove, 1}} << QList<int>{1, 3};
        QTest::newRow("delete of a row not held") << change(ChangeEvent::Delete, row(42, QJsonValue())) << Edits{}
                                                  << QList<int>{1, 2, 3};
    }
    void changesInPlace()
    {
        QFETCH(PostgresChange, change);
        QFETCH(Edits, edits);
        QFETCH(QList<int>, after);
        OrderedRows rows({u"id"_s}, std::pair{u"w"_s, false});
        rows.reset(QJsonArray{row(1, u"10:00"_s), row(2, u"09:00"_s), row(3, u"08:00"_s)});
        const QList<RowEdit> made = rows.apply(change);
        QCOMPARE(steps(made), edits);
        QCOMPARE(ids(rows.rows()), after);
        QCOMPARE(replayed({1, 2, 3}, made), after);
        if (!made.isEmpty() && made.last().kind != RowEdit::Kind::Remove)
            QCOMPARE(made.last().record, change.record);
    }

    void resetKeepsTheRule()
    {
        // An answer out of the rule's order is put in it, ties as they came; numbers before texts
        // in both directions, anything else last.
        OrderedRows rows({u"id"_s}, std::pair{u"w"_s, false});
        rows.reset(QJsonArray{row(1, u"a"_s), row(2, QJsonValue()), row(3, u"c"_s), row(4, 5), row(5, u"c"_s), row(6, 7)});
        QCOMPARE(ids(rows.rows()), (QList<int>{6, 4, 3, 5, 1, 2}));
        // A key column missing: the row is held but never matched.
        rows.reset(QJsonArray{QJsonObject{{u"w"_s, u"b"_s}}});
        QCOMPARE(steps(rows.apply(change(ChangeEvent::Insert, QJsonObject{{u"w"_s, u"b"_s}}))),
                 (Edits{{RowEdit::Kind::Insert, 1}}));
        QCOMPARE(rows.rows().size(), 2);
    }

    // A later page of a read goes at the end as it came when the rule agrees, and its rows are
    // found by key afterwards; a page the rule orders otherwise has every row sorted again.
    void appendsLaterPages_data()
    {
        QTest::addColumn<QJsonArray>("page");
        QTest::addColumn<bool>("asItCame");
        QTest::addColumn<QList<int>>("after");
        QTest::newRow("in order") << QJsonArray{row(4, u"07:00"_s), row(5, u"06:00"_s)} << true
                                  << QList<int>{1, 2, 3, 4, 5};
        QTest::newRow("a tie with the last row held") << QJsonArray{row(4, u"08:00"_s)} << true
                                                      << QList<int>{1, 2, 3, 4};
        QTest::newRow("no time after the times") << QJsonArray{row(4, u"07:00"_s), row(5, QJsonValue())} << true
                                                 << QList<int>{1, 2, 3, 4, 5};
        QTest::newRow("empty") << QJsonArray{} << true << QList<int>{1, 2, 3};
        QTest::newRow("newer than rows held") << QJsonArray{row(4, u"09:30"_s), row(5, u"06:00"_s)} << false
                                              << QList<int>{1, 4, 2, 3, 5};
        QTest::newRow("out of order itself") << QJsonArray{row(4, u"06:00"_s), row(5, u"07:00"_s)} << false
                                             << QList<int>{1, 2, 3, 5, 4};
    }
    void appendsLaterPages()
    {
        QFETCH(QJsonArray, page);
        QFETCH(bool, asItCame);
        QFETCH(QList<int>, after);
        OrderedRows rows({u"id"_s}, std::pair{u"w"_s, false});
        rows.reset(QJsonArray{row(1, u"10:00"_s), row(2, u"09:00"_s), row(3, u"08:00"_s)});
        QCOMPARE(rows.append(page), asItCame);
        QCOMPARE(ids(rows.rows()), after);
        // Every row, old or new, is found again by its key.
        for (const int id : after) {
            const QList<RowEdit> made = rows.apply(change(ChangeEvent::Delete, row(id, QJsonValue())));
            QCOMPARE(made.size(), 1);
        }
        QVERIFY(rows.rows().isEmpty());
    }

    // A row whose time changed between two pages of a read is met twice: it is held once, as met last, and found by its key; the feed's change follows.
    void holdsARowMetTwiceOnce()
    {
        const QJsonArray first{row(1, u"10:00"_s), row(2, u"09:00"_s), row(3, u"08:00"_s)};
        OrderedRows page({u"id"_s}, std::pair{u"w"_s, false});
        page.reset(first);
        QVERIFY(!page.append(QJsonArray{row(4, u"07:00"_s), row(2, u"06:00"_s)}));
        QCOMPARE(ids(page.rows()), (QList<int>{1, 3, 4, 2}));

        OrderedRows answer({u"id"_s}, std::pair{u"w"_s, false});
        answer.reset(QJsonArray{row(1, u"10:00"_s), row(2, u"09:00"_s), row(3, u"08:00"_s), row(2, u"06:00"_s)});
        QCOMPARE(ids(answer.rows()), (QList<int>{1, 3, 2}));

        for (OrderedRows *rows : {&page, &answer}) {
            const qsizetype before = rows->size();
            QCOMPARE(steps(rows->apply(change(ChangeEvent::Delete, row(2, QJsonValue())))).size(), 1);
            QCOMPARE(rows->size(), before - 1);
            QVERIFY(!ids(rows->rows()).contains(2));
        }
    }

    // A change finds its row by key whatever the key's kind; a key of another kind or value is a
    // row of its own.
    void findsRowsByEveryKindOfKey_data()
    {
        QTest::addColumn<QJsonValue>("held");
        QTest::addColumn<QJsonValue>("changed");
        QTest::addColumn<bool>("same");
        QTest::newRow("whole number") << QJsonValue(7) << QJsonValue(7.0) << true;
        QTest::newRow("another whole number") << QJsonValue(7) << QJsonValue(70) << false;
        QTest::newRow("negative") << QJsonValue(-3) << QJsonValue(-3) << true;
        QTest::newRow("fraction") << QJsonValue(2.5) << QJsonValue(2.5) << true;
        QTest::newRow("fraction near a whole") << QJsonValue(2.0) << QJsonValue(2.000001) << false;
        QTest::newRow("past exact whole doubles") << QJsonValue(1e17) << QJsonValue(1e17) << true;
        QTest::newRow("text against number") << QJsonValue(u"7"_s) << QJsonValue(7) << false;
        QTest::newRow("text") << QJsonValue(u"a-1"_s) << QJsonValue(u"a-1"_s) << true;
    }
    void findsRowsByEveryKindOfKey()
    {
        QFETCH(QJsonValue, held);
        QFETCH(QJsonValue, changed);
        QFETCH(bool, same);
        OrderedRows rows({u"id"_s}, std::pair{u"w"_s, false});
        rows.reset(QJsonArray{QJsonObject{{u"id"_s, held}, {u"w"_s, u"09:00"_s}}});
        PostgresChange c;
        c.type = ChangeEvent::Update;
        c.table = u"t"_s;
        c.record = QJsonObject{{u"id"_s, changed}, {u"w"_s, u"09:00"_s}, {u"v"_s, u"baru"_s}};
        const QList<RowEdit> made = rows.apply(c);
        const Edits want = same ? Edits{{RowEdit::Kind::Replace, 0}} : Edits{{RowEdit::Kind::Insert, 1}};
        QCOMPARE(steps(made), want);
        QCOMPARE(rows.rows().size(), same ? 1 : 2);
    }

    // A column read alone from a stored row is what the whole row holds, whatever the values
    // around it (escapes, nested keys of the same name, numbers of every size).
    void readsOneColumnAsTheWholeRow_data()
    {
        QTest::addColumn<QJsonObject>("row");
        QTest::newRow("a log row") << QJsonObject{{u"id"_s, 7301}, {u"detail"_s, u"Baris 1"_s}, {u"id_log"_s, QJsonValue::Null},
                                                  {u"waktu"_s, u"2026-12-17T13:13:38.413612"_s}};
        QTest::newRow("escaped texts") << QJsonObject{{u"detail"_s, u"kata \"kutip\"\\ baris\nbaru ❌ café"_s},
                                                      {u"a\"b"_s, u"kunci, dengan: tanda"_s}, {u"id"_s, u"x\\"_s}};
        QTest::newRow("nested keys of the same name") << QJsonObject{
            {u"a"_s, QJsonObject{{u"detail"_s, u"bukan"_s}, {u"id"_s, 1}}}, {u"b"_s, QJsonArray{u"]}\""_s, QJsonArray{2}}},
            {u"detail"_s, u"ya"_s}, {u"id"_s, -12.5}};
        QTest::newRow("numbers and words") << QJsonObject{{u"id"_s, 9007199254740993.0}, {u"detail"_s, 1e300},
                                                          {u"t"_s, true}, {u"f"_s, false}, {u"z"_s, u""_s}};
    }
    void readsOneColumnAsTheWholeRow()
    {
        QFETCH(QJsonObject, row);
        const QByteArray text = storedText(row);
        for (const QString &column : row.keys() + QStringList{u"tidak ada"_s}) {
            if (column.contains(u'"'))
                continue;   // read by names of plain letters only
            const QJsonValue alone = storedValue(text, QLatin1StringView(column.toLatin1()));
            QCOMPARE(alone, row.value(column));
            QCOMPARE(alone.type(), row.value(column).type());
        }
    }

    // Rows kept as the server wrote them stand in the same order, answer to the same keys and
    // read back as the same rows as the parsed pages give.
    void keepsRowsAsWritten_data()
    {
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QByteArray>("later");
        QTest::newRow("log pages as json_agg writes them")
            << "[{\"id\":3,\"w\":\"10:00\",\"d\":\"a\"}, \n {\"id\":1,\"w\":\"09:00\",\"d\":\"b\"}]"_ba
            << "[{\"id\":2,\"w\":\"08:00\"}, \n {\"id\":4,\"w\":\"07:00\"}]"_ba;
        QTest::newRow("escapes and unicode")
            << "[{\"id\":\"a\\\"b\",\"w\":\"10:00\",\"d\":\"caf\\u00e9 \\n \\\\\"},{\"id\":\"é ❌\",\"w\":\"09:00\",\"d\":\"\\ud83d\\ude00\"}]"_ba
            << "[{\"id\":\"a\\\\\",\"w\":\"08:\\u0030\\u0030\"}]"_ba;
        QTest::newRow("nested values of the keys' names")
            << "[{\"x\":{\"w\":\"99:00\",\"id\":5},\"id\":1,\"y\":[{\"id\":2,\"w\":\"00:00\"}],\"w\":\"10:00\"}]"_ba
            << "[{\"id\":5,\"w\":\"09:00\",\"x\":{\"id\":1}}]"_ba;
        QTest::newRow("a null order key") << "[{\"id\":1,\"w\":null},{\"id\":2,\"w\":\"09:00\"}]"_ba
                                          << "[{\"id\":3},{\"id\":4,\"w\":null}]"_ba;
        QTest::newRow("ties") << "[{\"id\":1,\"w\":\"09:00\"},{\"id\":2,\"w\":\"09:00\"}]"_ba
                              << "[{\"id\":3,\"w\":\"09:00\"}]"_ba;
        QTest::newRow("a row met twice") << "[{\"id\":1,\"w\":\"10:00\"},{\"id\":2,\"w\":\"09:00\"}]"_ba
                                         << "[{\"id\":3,\"w\":\"08:30\"},{\"id\":2,\"w\":\"08:00\"}]"_ba;
        QTest::newRow("numbers before texts, blanks in rows")
            << "[ { \"id\" : 1 , \"w\" : \"09:00\" } , { \"id\" : 2.5 , \"w\" : 7 } ]"_ba
            << "[{\"id\":1e2,\"w\":-1.5e1}]"_ba;
    }
    void keepsRowsAsWritten()
    {
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, later);
        OrderedRows parsed({u"id"_s}, std::pair{u"w"_s, false});
        OrderedRows text({u"id"_s}, std::pair{u"w"_s, false});
        parsed.reset(pageRowsOf(first));
        text.resetTexts(pageRowTextsOf(first));
        QCOMPARE(text.rows(), parsed.rows());
        QCOMPARE(text.appendTexts(pageRowTextsOf(later)), parsed.append(pageRowsOf(later)));
        QCOMPARE(text.rows(), parsed.rows());
        for (const QByteArray &stored : text.texts()) {
            QJsonParseError error{};
            QVERIFY2(QJsonDocument::fromJson(stored, &error).isObject() && error.error == QJsonParseError::NoError,
                     stored.constData());
            QVERIFY2(!stored.contains(", ") && !stored.contains(" :"), stored.constData());   // compact
        }
        // The order keys: a new row lands at the same place.
        const PostgresChange insert = change(ChangeEvent::Insert, QJsonObject{{u"id"_s, 99}, {u"w"_s, u"09:00"_s}});
        QCOMPARE(steps(text.apply(insert)), steps(parsed.apply(insert)));
        // The primary keys: every row is found again.
        for (const QJsonObject &o : parsed.rows()) {
            PostgresChange remove;
            remove.type = ChangeEvent::Delete;
            remove.table = u"t"_s;
            remove.oldRecord = QJsonObject{{u"id"_s, o.value(u"id"_s)}};
            const QList<RowEdit> made = text.apply(remove);
            QCOMPARE(steps(made), steps(parsed.apply(remove)));
            QCOMPARE(made.size(), 1);
        }
        QCOMPARE(text.size(), 0);
    }

    void keepsItsLimit()
    {
        OrderedRows rows({u"id"_s}, std::pair{u"w"_s, false}, 2);
        rows.reset(QJsonArray{row(1, 3), row(2, 2), row(3, 1)});
        QCOMPARE(ids(rows.rows()), (QList<int>{1, 2}));
        const QList<RowEdit> made = rows.apply(change(ChangeEvent::Insert, row(4, 4)));
        QCOMPARE(steps(made), (Edits{{RowEdit::Kind::Insert, 0}, {RowEdit::Kind::Remove, 2}}));
        QCOMPARE(ids(rows.rows()), (QList<int>{4, 1}));
        // The row that fell off is no longer held: its delete changes nothing.
        QVERIFY(rows.apply(change(ChangeEvent::Delete, row(2, 0))).isEmpty());
    }

    // A timestamp's text packed in a number comes back as it was, and packed numbers sort as their
    // texts do: fractions of every length (".5" after ".05" and apart from ".50"), none before any.
    void packsTimestampsInTheirTextOrder()
    {
        const QStringList inOrder{u"0000-01-01T00:00:00"_s, u"1999-12-31T23:59:59.999999"_s,
                                  u"2026-01-31T08:15:00"_s, u"2026-01-31T08:15:00.0"_s,
                                  u"2026-01-31T08:15:00.000001"_s, u"2026-01-31T08:15:00.05"_s,
                                  u"2026-01-31T08:15:00.5"_s, u"2026-01-31T08:15:00.50"_s,
                                  u"2026-01-31T08:15:00.9"_s, u"2026-01-31T08:15:01"_s,
                                  u"2026-02-01T00:00:00"_s, u"9999-12-31T23:59:59.999999"_s};
        for (qsizetype i = 0; i < inOrder.size(); ++i) {
            const std::optional<quint64> code = timestampCode(inOrder.at(i));
            QVERIFY2(code, qPrintable(inOrder.at(i)));
            QCOMPARE(timestampText(*code), inOrder.at(i));
            if (i > 0)
                QVERIFY2(*timestampCode(inOrder.at(i - 1)) < *code, qPrintable(inOrder.at(i)));
        }
        // Texts of any other form stay texts.
        for (const QString &other : {u""_s, u"2026-01-31"_s, u"2026-01-31 08:15:00"_s, u"2026-01-31T08:15:00."_s,
                                     u"2026-01-31T08:15:00.1234567"_s, u"2026-01-31T08:15:00+00:00"_s,
                                     u"2026-01-31T08:15:00.5Z"_s, u"12026-01-31T08:15:00"_s, u"2026-16-31T08:15:00"_s,
                                     u"2026-01-32T08:15:00"_s, u"2026-01-31T08:64:00"_s, u"2026-01-31T08:15:0x"_s,
                                     u"2026-01-31T08:15:00 BC"_s, u"infinity"_s})
            QVERIFY2(!timestampCode(other), qPrintable(other));
    }

    // Packed timestamps beside texts of other forms (a zone, a space, words) keep the text order in
    // both directions, on a read and on each insert.
    void ordersPackedAndPlainTextsAlike_data()
    {
        QTest::addColumn<bool>("ascending");
        QTest::newRow("newest first") << false;
        QTest::newRow("oldest first") << true;
    }
    void ordersPackedAndPlainTextsAlike()
    {
        QFETCH(bool, ascending);
        const QStringList times{u"2026-01-31T08:15:00.5"_s, u"2026-01-31T08:15:00+07:00"_s, u"2026-01-31 09:00:00"_s,
                                u"2026-01-31T08:15:00"_s, u"infinity"_s, u"2026-01-31T08:15:00.5+00:00"_s,
                                u"2026-01-31T08:15:00.25"_s, u"2026-01-31T08:15:00.5"_s, u"-infinity"_s};
        QList<QJsonObject> plain;
        for (qsizetype i = 0; i < times.size(); ++i)
            plain.append(row(int(i), times.at(i)));
        OrderedRows read({u"id"_s}, std::pair{u"w"_s, ascending});
        OrderedRows inserted({u"id"_s}, std::pair{u"w"_s, ascending});
        QJsonArray answer;
        for (const QJsonObject &o : std::as_const(plain)) {
            answer.append(o);
            inserted.apply(change(ChangeEvent::Insert, o));
        }
        read.reset(answer);
        sortRows(plain, u"w"_s, ascending);
        QCOMPARE(ids(read.rows()), ids(plain));
        QCOMPARE(ids(inserted.rows()), ids(plain));
    }

    // Long random runs of inserts, updates and deletes, with many equal times, give the rows the
    // plain merge and stable sort give, and edits that bring a model along.
    void agreesWithMergeAndSort_data()
    {
        QTest::addColumn<bool>("ascending");
        QTest::addColumn<quint32>("seed");
        for (const quint32 seed : {1u, 2u, 3u}) {
            QTest::addRow("newest first, seed %u", seed) << false << seed;
            QTest::addRow("oldest first, seed %u", seed) << true << seed;
        }
    }
    void agreesWithMergeAndSort()
    {
        QFETCH(bool, ascending);
        QFETCH(quint32, seed);
        QRandomGenerator random(seed);
        const QStringList pk{u"id"_s};
        const auto someTime = [&]() -> QJsonValue {
            const int n = random.bounded(40);
            if (n == 0)
                return QJsonValue();
            return u"2025-01-%1T08:00:00"_s.arg(n, 2, 10, QChar(u'0'));
        };
        OrderedRows rows(pk, std::pair{u"w"_s, ascending});
        QList<QJsonObject> plain;
        for (int i = 0; i < 60; ++i)
            plain.append(row(i, someTime()));
        sortRows(plain, u"w"_s, ascending);
        QJsonArray start;
        for (const QJsonObject &o : std::as_const(plain))
            start.append(o);
        rows.reset(start);
        QList<int> model = ids(rows.rows());
        for (int step = 0; step < 800; ++step) {
            const int pick = random.bounded(3);
            const ChangeEvent type = pick == 0 ? ChangeEvent::Insert : pick == 1 ? ChangeEvent::Update : ChangeEvent::Delete;
            const PostgresChange c = change(type, row(random.bounded(120), someTime(), QString::number(step)));
            applyChange(plain, c, pk);
            sortRows(plain, u"w"_s, ascending);
            model = replayed(model, rows.apply(c));
            // Equal times may stand in another order: compare the times, then the rows held.
            QStringList want, got;
            for (const QJsonObject &o : std::as_const(plain))
                want << o.value(u"w"_s).toString(u"-"_s);
            for (const QJsonObject &o : rows.rows())
                got << o.value(u"w"_s).toString(u"-"_s);
            QCOMPARE(got, want);
            QList<int> a = ids(plain), b = ids(rows.rows());
            std::sort(a.begin(), a.end());
            std::sort(b.begin(), b.end());
            QCOMPARE(b, a);
            QCOMPARE(model, ids(rows.rows()));
        }
    }
};

QTEST_GUILESS_MAIN(TableStreamRows)
#include "table_stream.moc"
