// Which rows the realtime hub sends to whom: row security, filters and events.
#include "realtime_hub_fixture.h"

#include <QUuid>

class RealtimeHubVisibilityTest final : public QObject, RealtimeHubFixture
{
    Q_OBJECT
private slots:
    void initTestCase() { startHub(); }
    void cleanupTestCase() { stopHub(); }

    void rowOfAnotherOwnerIsNotSent();
    void filtersAndEventsApplyOnServer();
    void deleteFiltersSeeOnlyWhatIsSent_data();
    void deleteFiltersSeeOnlyWhatIsSent();
};

void RealtimeHubVisibilityTest::rowOfAnotherOwnerIsNotSent()
{
    const QString topic = u"realtime:owners-%1"_s.arg(++_topicSeq);
    auto alice = joined(true, u"alice"_s, topic, {b(u"notes"_s)});
    auto bob = joined(false, u"bob"_s, topic, {b(u"notes"_s)});
    QVERIFY(alice && bob);

    const qint64 bobs = insertNote(kBob, 1);
    const qint64 alices = insertNote(kAlice, 2);
    // Changes go out in commit order, so the first one Alice gets tells whether Bob's leaked.
    const std::optional<Frame> a = alice->change();
    QVERIFY(a);
    QCOMPARE(a->payload[u"data"_s][u"record"_s][u"id"_s].toInteger(), alices);
    const std::optional<Frame> b1 = bob->change();
    QVERIFY(b1);
    QCOMPARE(b1->payload[u"data"_s][u"record"_s][u"id"_s].toInteger(), bobs);

    // An update moving Alice's row to Bob is Bob's to see, no longer Alice's.
    sql(u"update %1.notes set owner = '%2' where id = %3"_s.arg(_schema, kBob).arg(alices));
    const qint64 marker = insertNote(kAlice, 3);
    const std::optional<Frame> a2 = alice->change();
    QVERIFY(a2);
    QCOMPARE(a2->payload[u"data"_s][u"record"_s][u"id"_s].toInteger(), marker);
    const std::optional<Frame> b2 = bob->change();
    QVERIFY(b2);
    QCOMPARE(b2->payload[u"data"_s][u"type"_s].toString(), u"UPDATE"_s);
}

void RealtimeHubVisibilityTest::filtersAndEventsApplyOnServer()
{
    const QString topic = u"realtime:filters-%1"_s.arg(++_topicSeq);
    auto c = joined(true, u"alice"_s, topic, {b(u"notes"_s, u"INSERT"_s, u"n=gt.5"_s)});
    QVERIFY(c);

    const qint64 small = insertNote(kAlice, 3);
    const qint64 big = insertNote(kAlice, 10);
    std::optional<Frame> f = c->change();
    QVERIFY(f);
    QCOMPARE(f->payload[u"data"_s][u"record"_s][u"id"_s].toInteger(), big);
    QCOMPARE(f->payload[u"ids"_s].toArray().size(), 1);

    // Deletes of a table with row security are filtered by their key, the one column they carry.
    const QString deletes = u"realtime:filters-del-%1"_s.arg(_topicSeq);
    const std::optional<Frame> r = c->join(deletes, {b(u"notes"_s, u"DELETE"_s, u"id=in.(%1,30)"_s.arg(small))},
                                           u"alice"_s);
    QVERIFY(r && r->payload[u"status"_s] == u"ok"_s);

    // An update matches neither binding; the delete of the small row matches the second one only.
    sql(u"update %1.notes set n = 11 where id = %2"_s.arg(_schema).arg(big));
    sql(u"delete from %1.notes where id in (%2, %3)"_s.arg(_schema).arg(big).arg(small));
    f = c->change();
    QVERIFY(f);
    QCOMPARE(f->topic, deletes);
    QCOMPARE(f->payload[u"data"_s][u"type"_s].toString(), u"DELETE"_s);
    QCOMPARE(f->payload[u"data"_s][u"old_record"_s][u"id"_s].toInteger(), small);
    QVERIFY(!c->change(300));
}

// A delete carries only what its subscriber may see, and filters see no more: otherwise a
// filter on another business's deleted rows would tell what was in them.
void RealtimeHubVisibilityTest::deleteFiltersSeeOnlyWhatIsSent_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("filter");        // ROW stands for the key of the deleted row
    QTest::addColumn<bool>("sent");
    QTest::newRow("row security, filter on another column") << u"notes"_s << u"n=gt.5"_s << false;
    QTest::newRow("row security, filter on the key") << u"notes"_s << u"id=eq.ROW"_s << true;
    QTest::newRow("row security, no filter") << u"notes"_s << QString() << true;
    QTest::newRow("whole old row, filter on another column") << u"open_items"_s << u"label=eq.Teh"_s << true;
    QTest::newRow("whole old row, filter that fails") << u"open_items"_s << u"label=eq.Kopi"_s << false;
}

void RealtimeHubVisibilityTest::deleteFiltersSeeOnlyWhatIsSent()
{
    QFETCH(QString, table);
    QFETCH(QString, filter);
    QFETCH(bool, sent);
    QString key;
    if (table == u"notes") {
        key = QString::number(insertNote(kAlice, 10));
    } else {
        key = QUuid::createUuid().toString(QUuid::WithoutBraces);
        sql(u"insert into %1.open_items values ('%2', 'Teh')"_s.arg(_schema, key));
    }
    const QString topic = u"realtime:del-filter-%1"_s.arg(++_topicSeq);
    filter.replace(u"ROW"_s, key);
    auto bob = joined(true, u"bob"_s, topic, {b(table, u"DELETE"_s, filter)});
    QVERIFY(bob);
    sql(table == u"notes" ? u"delete from %1.notes where id = %2"_s.arg(_schema, key)
                          : u"delete from %1.open_items where code = '%2'"_s.arg(_schema, key));
    const std::optional<Frame> f = bob->change(sent ? 5000 : 500);
    QCOMPARE(bool(f), sent);
    if (f && table == u"notes")
        QCOMPARE(f->payload[u"data"_s][u"old_record"_s].toObject(), (QJsonObject{{u"id"_s, key.toLongLong()}}));
}

QTEST_GUILESS_MAIN(RealtimeHubVisibilityTest)
#include "realtime_hub_visibility.moc"
