// The filters that page a read by key, read without a server.
#include "backend/keyset.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;

using Filters = QList<std::pair<QString, QString>>;

// Declares the slots; each _data slot fills the table for the slot of the same name, which Qt Test
// runs once per row.
class ClientKeyset final : public QObject
{
    Q_OBJECT
private slots:
    void orderTerms_data();
    void orderTerms();
    void pageAfterTheLastRow_data();
    void pageAfterTheLastRow();
    void segmentsOfTheFirstColumn();
    void rangesOfTheFirstColumn_data();
    void rangesOfTheFirstColumn();
    void leadRangeThenTheRest_data();
    void leadRangeThenTheRest();
    void keyColumns_data();
    void keyColumns();
};

void ClientKeyset::orderTerms_data()
{
    QTest::addColumn<QString>("term");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<bool>("ascending");
    QTest::addColumn<bool>("nullsFirst");
    // A term is a column with an optional asc or desc, then an optional nullsfirst or nullslast.
    // Without a nulls word, the nulls go last when ascending and first when descending.
    QTest::newRow("bare: ascending, nulls last") << u"a"_s << true << true << false;
    QTest::newRow("desc: nulls first as PostgreSQL") << u"a.desc"_s << true << false << true;
    QTest::newRow("the client's default") << u"tanggal.desc.nullslast"_s << true << false << false;
    QTest::newRow("asc nulls first") << u"a.asc.nullsfirst"_s << true << true << true;
    // A JSON path arrow or an unknown word makes the whole term invalid, with no partial result.
    QTest::newRow("a JSON path") << u"j->x.asc"_s << false << false << false;
    QTest::newRow("an unknown word") << u"a.up"_s << false << false << false;
}

void ClientKeyset::orderTerms()
{
    QFETCH(QString, term);
    QFETCH(bool, valid);
    // Returns no value for an invalid term; the remaining checks run only for valid ones.
    const auto k = parseOrderTerm(term);
    QCOMPARE(k.has_value(), valid);
    if (!k)
        return;
    QTEST(k->ascending, "ascending");
    QTEST(k->nullsFirst, "nullsFirst");
    // The far end's order: the other way round, nulls included, so an index on the order serves it.
    const auto back = parseOrderTerm(reversedTerm(*k));
    QVERIFY(back);
    QCOMPARE(back->column, k->column);
    QCOMPARE(back->ascending, !k->ascending);
    // The nulls side flips together with the direction: a.desc has nulls first, so its reverse is
    // ascending with nulls last.
    QCOMPARE(back->nullsFirst, !k->nullsFirst);
}

void ClientKeyset::pageAfterTheLastRow_data()
{
    QTest::addColumn<QList<OrderKey>>("keys");
    QTest::addColumn<QByteArray>("last");
    QTest::addColumn<Filters>("filters");   // empty: no exact page, the read falls back to offsets

    // id, with its fourth field set, ends every key list in this table, so ties on the earlier
    // columns are broken by it.
    const OrderKey id{u"id"_s, true, false, true};
    // Each page pairs a plain bound on the first column (lte when descending) with an or-tree. The
    // or-tree asks for a value strictly past the last one, or one equal to it and past it on the
    // later keys. The plain bound gives an index a place to start, while the or-tree keeps the
    // exact row order.
    QTest::newRow("descending date: a bound an index can start from, ties by key")
        << QList<OrderKey>{{u"tanggal"_s, false, false}, id} << R"({"tanggal":"2026-03-01","id":"u-9"})"_ba
        << Filters{{u"tanggal"_s, u"lte.2026-03-01"_s},
                   {u"or"_s, uR"((tanggal.lt."2026-03-01",and(tanggal.eq."2026-03-01",id.gt."u-9")))"_s}};
    // When the last row's first key is null and nulls sort last, only nulls remain past it. The
    // filter therefore pins a to null and pages on id alone.
    QTest::newRow("inside the nulls: the later keys alone")
        << QList<OrderKey>{{u"a"_s, true, false}, id} << R"({"a":null,"id":12})"_ba
        << Filters{{u"a"_s, u"is.null"_s}, {u"id"_s, u"gt.12"_s}};
    // b sorts ascending with nulls last, so past b = 2 come larger b values and then the nulls,
    // hence b.gt, b.is.null and then a tie on id.
    QTest::newRow("a later key with nulls last keeps its nulls")
        << QList<OrderKey>{{u"a"_s, true, true}, {u"b"_s, true, false}, id} << R"({"a":1,"b":2,"id":3})"_ba
        << Filters{{u"a"_s, u"gte.1"_s},
                   {u"or"_s, uR"((a.gt."1",and(a.eq."1",or(b.gt."2",b.is.null,and(b.eq."2",id.gt."3")))))"_s}};
    // b sorts nulls first and the last b is null, so every non-null b comes after; rows whose b is
    // also null move on to id.
    QTest::newRow("a null later key sorting first")
        << QList<OrderKey>{{u"a"_s, false, false}, {u"b"_s, true, true}, id} << R"({"a":5,"b":null,"id":3})"_ba
        << Filters{{u"a"_s, u"lte.5"_s},
                   {u"or"_s, uR"((a.lt."5",and(a.eq."5",or(b.not.is.null,and(b.is.null,id.gt."3")))))"_s}};
    QTest::newRow("quotes and backslashes are escaped")
        << QList<OrderKey>{{u"t"_s, true, false}, id} << R"({"t":"a\"b\\c","id":1})"_ba
        << Filters{{u"t"_s, u"gte.a\"b\\c"_s}, {u"or"_s, uR"((t.gt."a\"b\\c",and(t.eq."a\"b\\c",id.gt."1")))"_s}};
    // 2.25 is exact in a double and is written back as 2.25 in both filters.
    QTest::newRow("a fraction a double holds") << QList<OrderKey>{{u"n"_s, true, false}, id}
                                               << R"({"n":2.25,"id":1})"_ba
                                               << Filters{{u"n"_s, u"gte.2.25"_s},
                                                          {u"or"_s, uR"((n.gt."2.25",and(n.eq."2.25",id.gt."1")))"_s}};
    // The number has more significant digits than a double holds, so a bound written from it could
    // land off the row, and no page is given.
    QTest::newRow("a decimal past a double's digits") << QList<OrderKey>{{u"n"_s, true, false}, id}
                                                      << R"({"n":0.12345678901234567,"id":1})"_ba << Filters{};
    // A key the row lacks, or an object value, gives no page either.
    QTest::newRow("a key the row lacks") << QList<OrderKey>{{u"a"_s, true, false}, id} << R"({"id":1})"_ba
                                         << Filters{};
    QTest::newRow("an object") << QList<OrderKey>{{u"j"_s, true, false}, id} << R"({"j":{"x":1},"id":1})"_ba
                               << Filters{};
}

void ClientKeyset::pageAfterTheLastRow()
{
    QFETCH(QList<OrderKey>, keys);
    QFETCH(QByteArray, last);
    QFETCH(Filters, filters);
    // Parses the last row from JSON text and asks for the page of rows after it under the given
    // order.
    const auto page = pageAfter(keys, QJsonDocument::fromJson(last).object());
    QCOMPARE(page.has_value(), !filters.isEmpty());
    if (page)
        QCOMPARE(page->filters, filters);
}

void ClientKeyset::segmentsOfTheFirstColumn()
{
    const OrderKey id{u"id"_s, true, false, true};
    // Nulls last: once the values run out, the nulls follow; after them nothing.
    const QList<OrderKey> last{{u"a"_s, false, false}, id};
    // nextSegment tells where a read goes once the current part of the first column runs out.
    const auto nulls = nextSegment(last, KeySegment::NonNull);
    QVERIFY(nulls);
    QCOMPARE(nulls->filters, (Filters{{u"a"_s, u"is.null"_s}}));
    QCOMPARE(nulls->segment, KeySegment::Null);
    QVERIFY(!nextSegment(last, KeySegment::Null));
    QVERIFY(!nextSegment(last, KeySegment::Any));
    // Nulls first: the values follow the nulls.
    const QList<OrderKey> first{{u"a"_s, true, true}, id};
    const auto values = nextSegment(first, KeySegment::Null);
    QVERIFY(values);
    QCOMPARE(values->filters, (Filters{{u"a"_s, u"not.is.null"_s}}));
    // With nulls first, nothing comes after the values.
    QVERIFY(!nextSegment(first, KeySegment::NonNull));
}

void ClientKeyset::rangesOfTheFirstColumn_data()
{
    QTest::addColumn<OrderKey>("key");
    QTest::addColumn<QByteArray>("values");   // the page's first and last value, the far end's
    QTest::addColumn<int>("maxRanges");
    QTest::addColumn<QList<Filters>>("ranges");   // none: not cut
    const OrderKey date{u"tanggal"_s, false, false}, number{u"n"_s, true, false};
    const OrderKey stamp{u"waktu"_s, false, false}, stampUp{u"waktu"_s, true, false};
    // 94 days on a page: ranges of 84 days down to the far end, the last one open.
    QTest::newRow("descending dates")
        << date << R"(["2026-12-17","2026-09-14","2026-01-01"])"_ba << 16
        << QList<Filters>{{{u"tanggal"_s, u"gt.2026-06-22"_s}},
                          {{u"tanggal"_s, u"lte.2026-06-22"_s}, {u"tanggal"_s, u"gt.2026-03-30"_s}},
                          {{u"tanggal"_s, u"lte.2026-03-30"_s}, {u"tanggal"_s, u"gt.2026-01-05"_s}},
                          {{u"tanggal"_s, u"lte.2026-01-05"_s}}};
    // The expected range widths fit nine tenths of the page's spread, rounded down and at least 1.
    // Here 99 gives 89, so the cuts fall at 188 and 277, and the range from 277 is left open
    // because 366 would pass 300. The dates work the same way: 94 days give 84, so 09-14 minus 84
    // days is 06-22.
    QTest::newRow("ascending integers")
        << number << "[0,99,300]"_ba << 16
        << QList<Filters>{{{u"n"_s, u"lt.188"_s}}, {{u"n"_s, u"gte.188"_s}, {u"n"_s, u"lt.277"_s}}, {{u"n"_s, u"gte.277"_s}}};
    // At 8 per range, 991 values would need 124 ranges. With 4 allowed, the width becomes 991 / 4
    // rounded up, 248, so the cuts land at 257, 505 and 753.
    QTest::newRow("wider ranges past the most ranges")
        << number << "[0,9,1000]"_ba << 4
        << QList<Filters>{{{u"n"_s, u"lt.257"_s}},
                          {{u"n"_s, u"gte.257"_s}, {u"n"_s, u"lt.505"_s}},
                          {{u"n"_s, u"gte.505"_s}, {u"n"_s, u"lt.753"_s}},
                          {{u"n"_s, u"gte.753"_s}}};
    // A spread of 1 gives 0.9, which is taken as a width of 1, so the cuts fall at 6 and 7.
    QTest::newRow("a range a value") << number << "[4,5,7]"_ba << 16
        << QList<Filters>{{{u"n"_s, u"lt.6"_s}}, {{u"n"_s, u"gte.6"_s}, {u"n"_s, u"lt.7"_s}}, {{u"n"_s, u"gte.7"_s}}};
    // The first and last values are equal, so the spread is 0 and there is no width to use.
    QTest::newRow("a page of one value: no spread to go by") << number << "[5,5,7]"_ba << 16 << QList<Filters>{};
    // The first cut would fall at 188, already past 120, so no cut list is returned.
    QTest::newRow("the rest fits one range") << number << "[0,99,120]"_ba << 16 << QList<Filters>{};
    QTest::newRow("nothing past the page") << number << "[0,99,99]"_ba << 16 << QList<Filters>{};
    // In ascending order the far end 50 sits before the last value 99, so there is nothing to cut.
    QTest::newRow("a far end against the order") << number << "[0,99,50]"_ba << 16 << QList<Filters>{};
    QTest::newRow("no far end") << date << R"(["2026-12-17","2026-09-14",null])"_ba << 16 << QList<Filters>{};
    // The same spread as the dates, in seconds: 94 days on the page, ranges of 84 days 14:24.
    QTest::newRow("descending timestamps")
        << stamp << R"(["2026-12-17T08:00:00","2026-09-14T08:00:00","2026-01-01T08:00:00"])"_ba << 16
        << QList<Filters>{{{u"waktu"_s, u"gt.2026-06-21T17:36:00"_s}},
                          {{u"waktu"_s, u"lte.2026-06-21T17:36:00"_s}, {u"waktu"_s, u"gt.2026-03-29T03:12:00"_s}},
                          {{u"waktu"_s, u"lte.2026-03-29T03:12:00"_s}, {u"waktu"_s, u"gt.2026-01-03T12:48:00"_s}},
                          {{u"waktu"_s, u"lte.2026-01-03T12:48:00"_s}}};
    // 1,000 s on the page: ranges of 900 s. The last row's fraction moves no cut before it.
    const QList<Filters> upFromQuarterPast{{{u"waktu"_s, u"lt.2026-01-01T00:31:40"_s}},
                                           {{u"waktu"_s, u"gte.2026-01-01T00:31:40"_s}, {u"waktu"_s, u"lt.2026-01-01T00:46:40"_s}},
                                           {{u"waktu"_s, u"gte.2026-01-01T00:46:40"_s}, {u"waktu"_s, u"lt.2026-01-01T01:01:40"_s}},
                                           {{u"waktu"_s, u"gte.2026-01-01T01:01:40"_s}}};
    // 1000 s on the page gives 900 s ranges counted from 00:16:40; the cuts come out as whole
    // seconds.
    QTest::newRow("ascending timestamps, a fraction on the last")
        << stampUp << R"(["2026-01-01T00:00:00","2026-01-01T00:16:40.987654","2026-01-01T01:01:40"])"_ba << 16
        << upFromQuarterPast;
    // With a zone the cuts are written in UTC, which a zoned column compares rightly.
    QList<Filters> inUtc = upFromQuarterPast;
    // Appending Z to every cut of the unzoned case gives the UTC cuts, since the +07:00 values
    // below are those same instants.
    for (Filters &range : inUtc)
        for (auto &[col, value] : range)
            value += u'Z';
    // The zone is accepted as +07:00, +0700 or +07.
    QTest::newRow("zoned timestamps")
        << stampUp << R"(["2026-01-01T07:00:00+07:00","2026-01-01T07:16:40.5+0700","2026-01-01T08:01:40+07"])"_ba << 16
        << inUtc;
    // Mixing zoned and unzoned values gives no cut, as does mixing a date and a timestamp.
    QTest::newRow("a zone and none") << stampUp
        << R"(["2026-01-01T00:00:00","2026-01-01T00:16:40","2026-01-01T01:01:40Z"])"_ba << 16 << QList<Filters>{};
    QTest::newRow("dates and a timestamp")
        << date << R"(["2026-12-17","2026-09-14","2026-01-01T08:00:00"])"_ba << 16 << QList<Filters>{};
    // Timestamps without seconds, and a zone made of letters, are not cut.
    QTest::newRow("a timestamp without seconds")
        << stampUp << R"(["2026-01-01T00:00","2026-01-01T00:16","2026-01-01T01:01"])"_ba << 16 << QList<Filters>{};
    QTest::newRow("a zone of letters")
        << stampUp << R"(["2026-01-01T00:00:00+ab","2026-01-01T00:16:40+ab","2026-01-01T01:01:40+ab"])"_ba << 16
        << QList<Filters>{};
    // Fractional numbers give no cut, and neither does a far end beyond 2^53, past which doubles
    // stop holding every integer.
    QTest::newRow("fractions") << number << "[0,99.5,300]"_ba << 16 << QList<Filters>{};
    QTest::newRow("past a double's integers") << number << "[0,99,1e300]"_ba << 16 << QList<Filters>{};
}

void ClientKeyset::rangesOfTheFirstColumn()
{
    QFETCH(OrderKey, key);
    QFETCH(QByteArray, values);
    QFETCH(int, maxRanges);
    QFETCH(QList<Filters>, ranges);
    const QJsonArray v = QJsonDocument::fromJson(values).array();
    // v[2] may be null for an unknown far end; maxRanges caps how many ranges come back.
    const auto cut = rangesAfter(key, v[0], v[1], v[2], maxRanges);
    QCOMPARE(cut.has_value(), !ranges.isEmpty());
    if (cut)
        QCOMPARE(*cut, ranges);
}

void ClientKeyset::leadRangeThenTheRest_data()
{
    // [first, last] of the page and the far end; the lead range (asked before the far end is
    // known) and then the rest, cut from where the lead ended: together they tile every value after
    // the page once, each bound the exact complement of the one before.
    QTest::addColumn<OrderKey>("key");
    QTest::addColumn<QByteArray>("values");
    QTest::addColumn<int>("maxRanges");
    QTest::addColumn<QList<Filters>>("ranges");
    const OrderKey number{u"n"_s, true, false};
    const OrderKey stamp{u"waktu"_s, false, false};
    // The lead plus the rest reproduce the cuts of the one-shot case above.
    QTest::newRow("integers: the cuts of a read that knew its far end")
        << number << "[0,99,300]"_ba << 16
        << QList<Filters>{{{u"n"_s, u"lt.188"_s}}, {{u"n"_s, u"gte.188"_s}, {u"n"_s, u"lt.277"_s}}, {{u"n"_s, u"gte.277"_s}}};
    QTest::newRow("descending timestamps: the same")
        << stamp << R"(["2026-12-17T08:00:00","2026-09-14T08:00:00","2026-01-01T08:00:00"])"_ba << 16
        << QList<Filters>{{{u"waktu"_s, u"gt.2026-06-21T17:36:00"_s}},
                          {{u"waktu"_s, u"lte.2026-06-21T17:36:00"_s}, {u"waktu"_s, u"gt.2026-03-29T03:12:00"_s}},
                          {{u"waktu"_s, u"lte.2026-03-29T03:12:00"_s}, {u"waktu"_s, u"gt.2026-01-03T12:48:00"_s}},
                          {{u"waktu"_s, u"lte.2026-01-03T12:48:00"_s}}};
    // The lead is sized from the page alone: 9 + 8 = 17. The 3 ranges left share 1000 − 17 = 983,
    // which is 328 each rounded up, giving cuts at 345 and 673 and four ranges in all.
    QTest::newRow("wider ranges past the lead, the most ranges in all")
        << number << "[0,9,1000]"_ba << 4
        << QList<Filters>{{{u"n"_s, u"lt.17"_s}},
                          {{u"n"_s, u"gte.17"_s}, {u"n"_s, u"lt.345"_s}},
                          {{u"n"_s, u"gte.345"_s}, {u"n"_s, u"lt.673"_s}},
                          {{u"n"_s, u"gte.673"_s}}};
    // The rest from 188 already passes 120, so rangesAfter gives nothing and the rest is the
    // single bound gte.188.
    QTest::newRow("the far end inside the lead range")
        << number << "[0,99,120]"_ba << 16 << QList<Filters>{{{u"n"_s, u"lt.188"_s}}, {{u"n"_s, u"gte.188"_s}}};
    // With no far end, the rest is one open range from where the lead ended.
    QTest::newRow("no far end: the rest in one range")
        << stamp << R"(["2026-12-17T08:00:00","2026-09-14T08:00:00",null])"_ba << 16
        << QList<Filters>{{{u"waktu"_s, u"gt.2026-06-21T17:36:00"_s}}, {{u"waktu"_s, u"lte.2026-06-21T17:36:00"_s}}};
    // A spread of zero, or a fractional value, gives no lead, and so no ranges at all.
    QTest::newRow("a page of one value: no lead") << number << "[5,5,7]"_ba << 16 << QList<Filters>{};
    QTest::newRow("fractions: no lead") << number << "[0,99.5,300]"_ba << 16 << QList<Filters>{};
}

void ClientKeyset::leadRangeThenTheRest()
{
    QFETCH(OrderKey, key);
    QFETCH(QByteArray, values);
    QFETCH(int, maxRanges);
    const QJsonArray v = QJsonDocument::fromJson(values).array();
    const std::optional<LeadRange> lead = leadRangeAfter(key, v[0], v[1]);
    QList<Filters> ranges;
    // The list takes the lead's bound first. It then takes either the cuts starting at lead->end
    // with one range fewer, or, when no cut is made, restFrom alone.
    if (lead)
        ranges << lead->bound << rangesAfter(key, v[0], v[1], v[2], maxRanges - 1, lead->end).value_or(QList<Filters>{lead->restFrom});
    // Compares the built list with the row's "ranges" column.
    QTEST(ranges, "ranges");
}

void ClientKeyset::keyColumns_data()
{
    QTest::addColumn<QString>("select");
    QTest::addColumn<QStringList>("needed");
    QTest::addColumn<bool>("possible");
    QTest::addColumn<QString>("widened");
    QTest::addColumn<QStringList>("added");
    // * already takes every column, so nothing is added.
    QTest::newRow("all columns") << u"*"_s << QStringList{u"id"_s} << true << u"*"_s << QStringList{};
    QTest::newRow("already selected") << u"id,tanggal"_s << QStringList{u"tanggal"_s, u"id"_s} << true
                                      << u"id,tanggal"_s << QStringList{};
    // Missing key columns are appended in the order needed lists them and are reported in added;
    // tanggal and id each appear once.
    QTest::newRow("missing ones added once") << u"nama,x:harga"_s << QStringList{u"tanggal"_s, u"id"_s} << true
                                             << u"nama,x:harga,tanggal,id"_s
                                             << QStringList{u"tanggal"_s, u"id"_s};
    // The parenthesised detail(...) is not counted as a column, and the leading id already meets
    // the need.
    QTest::newRow("an embedded list is not a column") << u"id,detail(id,nama)"_s << QStringList{u"id"_s} << true
                                                      << u"id,detail(id,nama)"_s << QStringList{};
    // An alias named id, or a cast of id, gives no result, so no widened select is offered.
    QTest::newRow("an alias taking the key's name") << u"id:kode"_s << QStringList{u"id"_s} << false << QString()
                                                    << QStringList{};
    QTest::newRow("a cast of the key") << u"id::text"_s << QStringList{u"id"_s} << false << QString()
                                       << QStringList{};
}

void ClientKeyset::keyColumns()
{
    QFETCH(QString, select);
    QFETCH(QStringList, needed);
    QFETCH(bool, possible);
    // Returns no value when the key columns cannot be had; otherwise it returns the select to use
    // and the columns added to it.
    const auto k = withKeyColumns(select, needed);
    QCOMPARE(k.has_value(), possible);
    if (!k)
        return;
    QTEST(k->select, "widened");
    QTEST(k->added, "added");
}

// Runs the slots under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(ClientKeyset)
#include "client_keyset.moc"
