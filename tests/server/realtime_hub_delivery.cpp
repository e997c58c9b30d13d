// What a subscriber of the realtime hub is sent: heartbeats, each change once it commits, whole
// rows, nothing after a leave.
#include "realtime_hub_fixture.h"

#include <QDateTime>
#include <QUuid>

// These tests drive one running realtime hub through a fixture: initTestCase starts it and
// cleanupTestCase stops it, so every test shares the same server. Each test opens a Client, joins
// a topic made unique with _topicSeq so no test sees another's frames, and changes rows through
// sql or insertNote. It then reads frames with change, reply or next and checks their payloads.
// The tests use two tables, notes and open_items, and a v2 flag picks the client's protocol.
class RealtimeHubDeliveryTest final : public QObject, RealtimeHubFixture
{
    Q_OBJECT
private slots:
    void initTestCase() { startHub(); }
    void cleanupTestCase() { stopHub(); }

    void heartbeatIsAnswered_data();
    void heartbeatIsAnswered();
    void insertUpdateDeleteReachSubscriber_data();
    void insertUpdateDeleteReachSubscriber();
    void rolledBackChangeIsNotSent();
    void changesOfOneTransactionWithoutRowSecurity();
    void largeRowIsSentWhole();
    void leaveStopsDelivery();
};

// The two rows make each test that fetches v2 run twice, once per protocol; the row names serve
// only as labels.
void RealtimeHubDeliveryTest::heartbeatIsAnswered_data()
{
    QTest::addColumn<bool>("v2");
    QTest::newRow("1.0.0") << false;
    QTest::newRow("2.0.0") << true;
}

void RealtimeHubDeliveryTest::heartbeatIsAnswered()
{
    QFETCH(bool, v2);
    Client c(v2);
    QVERIFY(c.open(_url, u"anon"_s));
    c.push(u"phoenix"_s, u"heartbeat"_s, {});
    // reply is matched on lastRef, the ref of the push just sent, so only the answer to this
    // heartbeat can satisfy it.
    const std::optional<Frame> r = c.reply(c.lastRef());
    QVERIFY(r);
    QCOMPARE(r->topic, u"phoenix"_s);
    QCOMPARE(r->payload, (QJsonObject{{u"status"_s, u"ok"_s}, {u"response"_s, QJsonObject{}}}));
    // A null or undefined join_ref is accepted, because a heartbeat belongs to no joined channel.
    QVERIFY(r->joinRef.isNull() || r->joinRef.isUndefined());
    QVERIFY(!r->hasJoinRefKey);   // 1.0.0 servers leave it out
}

void RealtimeHubDeliveryTest::insertUpdateDeleteReachSubscriber_data()
{
    // This reuses the same two rows, so change delivery is also checked under both protocols.
    heartbeatIsAnswered_data();
}

void RealtimeHubDeliveryTest::insertUpdateDeleteReachSubscriber()
{
    QFETCH(bool, v2);
    // The pre-increment gives each run of this test a new topic; for example a value of 3 becomes
    // 4, giving realtime:notes-4.
    const QString topic = u"realtime:notes-%1"_s.arg(++_topicSeq);
    Client c(v2);
    QVERIFY(c.open(_url, u"anon"_s));
    const std::optional<Frame> reply = c.join(topic, {b(u"notes"_s)}, u"alice"_s);
    QVERIFY(reply);
    QCOMPARE(reply->payload[u"status"_s].toString(), u"ok"_s);
    // The join reply echoes the subscription with an id. Later change frames list that id in ids,
    // which ties each change to this subscription.
    const QJsonArray echoed = reply->payload[u"response"_s][u"postgres_changes"_s].toArray();
    QCOMPARE(echoed.size(), 1);
    QCOMPARE(echoed[0][u"table"_s].toString(), u"notes"_s);
    QCOMPARE(echoed[0][u"event"_s].toString(), u"*"_s);
    QVERIFY(echoed[0][u"id"_s].isDouble());
    const qint64 id = echoed[0][u"id"_s].toInteger();
    QCOMPARE(double(id), echoed[0][u"id"_s].toDouble());   // an integer, not a fraction

    // next skips frames until the predicate holds. The system frame must say the postgres_changes
    // subscription is ok.
    const std::optional<Frame> system = c.next([](const Frame &f) { return f.event == u"system"; });
    QVERIFY(system);
    QCOMPARE(system->payload[u"status"_s].toString(), u"ok"_s);
    QCOMPARE(system->payload[u"extension"_s].toString(), u"postgres_changes"_s);
    // mid(9) drops the nine characters of "realtime:", so the channel named in the frame is, say,
    // notes-4.
    QCOMPARE(system->payload[u"channel"_s].toString(), topic.mid(9));

    const qint64 row = insertNote(kAlice, 4, u"nasi"_s);
    std::optional<Frame> ins = c.change();
    QVERIFY(ins);
    QCOMPARE(ins->topic, topic);
    // The server pushes a change unprompted, so the frame carries no ref.
    QVERIFY(ins->ref.isNull());
    QCOMPARE(ins->payload[u"ids"_s].toArray(), QJsonArray{id});
    QJsonObject data = ins->payload[u"data"_s].toObject();
    QCOMPARE(data[u"type"_s].toString(), u"INSERT"_s);
    QCOMPARE(data[u"schema"_s].toString(), _schema);
    QCOMPARE(data[u"table"_s].toString(), u"notes"_s);
    // The second argument is printed on failure, showing the timestamp text that did not parse.
    QVERIFY2(QDateTime::fromString(data[u"commit_timestamp"_s].toString(), Qt::ISODateWithMs).isValid(),
             qPrintable(data[u"commit_timestamp"_s].toString()));
    // The column the role may not select is neither in the record nor in the columns.
    QCOMPARE(data[u"record"_s].toObject(),
             (QJsonObject{{u"id"_s, row}, {u"owner"_s, kAlice}, {u"n"_s, 4}, {u"body"_s, u"nasi"_s}}));
    const QJsonArray columns = data[u"columns"_s].toArray();
    QCOMPARE(columns.size(), 4);
    QCOMPARE(columns[0].toObject(), (QJsonObject{{u"name"_s, u"id"_s}, {u"type"_s, u"int8"_s}}));
    QCOMPARE(columns[1].toObject(), (QJsonObject{{u"name"_s, u"owner"_s}, {u"type"_s, u"uuid"_s}}));
    // An insert has no earlier row, so old_record must be absent.
    QVERIFY(!data.contains("old_record"_L1));

    // The id returned by insertNote is reused so that the update and the delete hit the row just
    // sent.
    sql(u"update %1.notes set n = 5 where id = %2"_s.arg(_schema).arg(row));
    std::optional<Frame> upd = c.change();
    QVERIFY(upd);
    data = upd->payload[u"data"_s].toObject();
    QCOMPARE(data[u"type"_s].toString(), u"UPDATE"_s);
    QCOMPARE(data[u"record"_s][u"n"_s].toInt(), 5);
    QCOMPARE(data[u"old_record"_s].toObject(), (QJsonObject{{u"id"_s, row}}));   // row security: key only

    sql(u"delete from %1.notes where id = %2"_s.arg(_schema).arg(row));
    std::optional<Frame> del = c.change();
    QVERIFY(del);
    data = del->payload[u"data"_s].toObject();
    QCOMPARE(data[u"type"_s].toString(), u"DELETE"_s);
    QCOMPARE(data[u"old_record"_s].toObject(), (QJsonObject{{u"id"_s, row}}));
    // A delete has no new row, so only old_record is present.
    QVERIFY(!data.contains("record"_L1));
}

void RealtimeHubDeliveryTest::rolledBackChangeIsNotSent()
{
    const QString topic = u"realtime:rollback-%1"_s.arg(++_topicSeq);
    // joined opens and joins in one step; an empty result makes QVERIFY end the test.
    auto c = joined(true, u"alice"_s, topic, {b(u"notes"_s)});
    QVERIFY(c);
    // The rolled-back row uses n = 99, so if it leaked, the check below that every record has n =
    // 1 would fail.
    sql(u"begin; insert into %1.notes(owner, n) values ('%2', 99); rollback"_s.arg(_schema, kAlice));
    // Two rows in one transaction arrive as two changes, once it commits.
    sql(u"begin; insert into %1.notes(owner, n) values ('%2', 1), ('%2', 1); commit"_s.arg(_schema, kAlice));
    // Exactly two frames are read. A frame from the rolled-back insert would arrive first and fail
    // the comparison.
    for (int i = 0; i < 2; ++i) {
        const std::optional<Frame> f = c->change();
        QVERIFY(f);
        QCOMPARE(f->payload[u"data"_s][u"record"_s][u"n"_s].toInt(), 1);
    }
}

// Without row security a change is sent from its record, even when the row is gone by the time
// the server gets to it; with row security the row is read again, and a gone row is not sent.
void RealtimeHubDeliveryTest::changesOfOneTransactionWithoutRowSecurity()
{
    const QString topic = u"realtime:one-tx-%1"_s.arg(++_topicSeq);
    // One channel subscribes to both tables, so changes of either table arrive on the same client.
    auto c = joined(true, u"alice"_s, topic, {b(u"open_items"_s), b(u"notes"_s)});
    QVERIFY(c);
    // A random code keeps rows from repeated runs apart, since every statement finds its row by
    // code.
    const QString code = QUuid::createUuid().toString(QUuid::WithoutBraces);
    sql(u"begin; insert into %1.open_items values ('%2', 'Teh'); update %1.open_items set label = 'Kopi' where code = '%2';"
        " delete from %1.open_items where code = '%2'; commit"_s.arg(_schema, code));
    QStringList types;
    QJsonObject inserted, updated, deleted;
    for (int i = 0; i < 3; ++i) {
        const std::optional<Frame> f = c->change();
        // On failure, the message lists the types received so far.
        QVERIFY2(f, qPrintable(types.join(u',')));
        const QJsonObject data = f->payload[u"data"_s].toObject();
        types << data[u"type"_s].toString();
        (i == 0 ? inserted : i == 1 ? updated : deleted) = data;
    }
    QCOMPARE(types, (QStringList{u"INSERT"_s, u"UPDATE"_s, u"DELETE"_s}));
    QCOMPARE(inserted[u"record"_s].toObject(), (QJsonObject{{u"code"_s, code}, {u"label"_s, u"Teh"_s}}));
    QCOMPARE(updated[u"record"_s][u"label"_s].toString(), u"Kopi"_s);
    // old_record carries the label before the update, not just the key, unlike the row-secured
    // notes table.
    QCOMPARE(updated[u"old_record"_s][u"label"_s].toString(), u"Teh"_s);
    QCOMPARE(deleted[u"old_record"_s][u"label"_s].toString(), u"Kopi"_s);

    // notes has row security: the insert's row is gone when it is checked, so only the delete goes.
    sql(u"begin; insert into %1.notes(owner, n) values ('%2', 77); delete from %1.notes where n = 77; commit"_s
            .arg(_schema, kAlice));
    const std::optional<Frame> f = c->change();
    QVERIFY(f);
    QCOMPARE(f->payload[u"data"_s][u"type"_s].toString(), u"DELETE"_s);
    // The client waits with a limit of 300 and must get nothing more, so the insert was dropped
    // rather than only delayed.
    QVERIFY(!c->change(300));
}

void RealtimeHubDeliveryTest::largeRowIsSentWhole()
{
    const QString topic = u"realtime:large-%1"_s.arg(++_topicSeq);
    // This join uses protocol 1.0.0, so a large row is checked under the older framing too.
    auto c = joined(false, u"alice"_s, topic, {b(u"notes"_s)});
    QVERIFY(c);
    // With 20000 characters, the frame must carry a long value in one piece.
    const QString body(20000, u'a');
    const qint64 row = insertNote(kAlice, 7, body);
    const std::optional<Frame> f = c->change();
    QVERIFY(f);
    const QJsonObject record = f->payload[u"data"_s][u"record"_s].toObject();
    QCOMPARE(record[u"id"_s].toInteger(), row);
    QCOMPARE(record[u"body"_s].toString(), body);
    // Even in a large frame, the column the role may not select stays out of the record.
    QVERIFY(!record.contains("secret"_L1));
}

void RealtimeHubDeliveryTest::leaveStopsDelivery()
{
    const QString kept = u"realtime:kept-%1"_s.arg(++_topicSeq);
    // Without an increment, both topics share one number, for example kept-5 and left-5.
    const QString left = u"realtime:left-%1"_s.arg(_topicSeq);
    auto c = joined(true, u"alice"_s, left, {b(u"open_items"_s)});
    QVERIFY(c);
    const std::optional<Frame> r = c->join(kept, {b(u"open_items"_s)}, u"alice"_s);
    QVERIFY(r && r->payload[u"status"_s] == u"ok"_s);

    // phx_leave goes only to the left topic; the kept subscription on the same client must stay
    // active.
    c->push(left, u"phx_leave"_s, {}, u"1"_s);
    const std::optional<Frame> leave = c->reply(c->lastRef());
    QVERIFY(leave);
    QCOMPARE(leave->payload[u"status"_s].toString(), u"ok"_s);

    const QString code = QUuid::createUuid().toString(QUuid::WithoutBraces);
    sql(u"insert into %1.open_items values ('%2', 'Gula')"_s.arg(_schema, code));
    const std::optional<Frame> ins = c->change();
    QVERIFY(ins);
    // The insert may arrive only on kept; a frame for left would fail the topic check.
    QCOMPARE(ins->topic, kept);
    QCOMPARE(ins->payload[u"data"_s][u"type"_s].toString(), u"INSERT"_s);
    sql(u"delete from %1.open_items where code = '%2'"_s.arg(_schema, code));
    const std::optional<Frame> del = c->change();
    QVERIFY(del);
    QCOMPARE(del->topic, kept);
    // Without row security and with replica identity full, a delete shows the whole old row.
    QCOMPARE(del->payload[u"data"_s][u"old_record"_s].toObject(),
             (QJsonObject{{u"code"_s, code}, {u"label"_s, u"Gula"_s}}));
    // No further frame may arrive, such as a second copy of the delete for the left topic.
    QVERIFY(!c->change(300));
}

QTEST_GUILESS_MAIN(RealtimeHubDeliveryTest)
#include "realtime_hub_delivery.moc"
