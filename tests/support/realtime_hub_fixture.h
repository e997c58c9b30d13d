#pragma once
// A realtime hub over a database of its own in the throw-away cluster, and a WebSocket client
// written against the wire format in both protocol versions. Changes are made with plain SQL as
// the REST side would make them.
#include "realtime/realtime_hub.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <QWebSocket>
#include <QWebSocketServer>

#include <libpq-fe.h>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

extern const QString kAlice;
extern const QString kBob;

// Tokens stand for verified JWTs; the hub's own checks (role, exp) still apply to them.
std::optional<QJsonObject> fakeVerify(const QString &token, QString *error);

struct Frame
{
    QJsonValue joinRef, ref;
    QString topic, event;
    QJsonObject payload;
    bool hasJoinRefKey = false;   // 1.0.0 only
};

// A client written against the wire format, independent of the server's own frame code.
class Client
{
public:
    explicit Client(bool v2) : _v2(v2)
    {
        QObject::connect(&_ws, &QWebSocket::textMessageReceived, [this](const QString &t) { _onText(t); });
    }

    bool open(const QUrl &base, const QString &apiKey, const QString &vsnOverride = {})
    {
        QUrl url = base;
        const QString vsn = vsnOverride.isEmpty() ? (_v2 ? u"2.0.0"_s : u"1.0.0"_s) : vsnOverride;
        url.setQuery(u"apikey=%1&vsn=%2"_s.arg(apiKey, vsn));
        QSignalSpy connected(&_ws, &QWebSocket::connected);
        _ws.open(url);
        return connected.wait(5000);
    }

    void push(const QString &topic, const QString &event, const QJsonObject &payload, const QString &joinRef = {})
    {
        const QString ref = QString::number(++_ref);
        const QJsonValue jr = joinRef.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(joinRef);
        QByteArray text;
        if (_v2)
            text = QJsonDocument(QJsonArray{jr, ref, topic, event, payload}).toJson(QJsonDocument::Compact);
        else
            text = QJsonDocument(QJsonObject{{u"topic"_s, topic}, {u"event"_s, event}, {u"payload"_s, payload},
                                             {u"ref"_s, ref}, {u"join_ref"_s, jr}})
                       .toJson(QJsonDocument::Compact);
        _ws.sendTextMessage(QString::fromUtf8(text));
        _lastRef = ref;
    }
    QString lastRef() const { return _lastRef; }
    void sendRaw(const QString &text) { _ws.sendTextMessage(text); }
    void sendBinary(const QByteArray &b) { _ws.sendBinaryMessage(b); }

    // Waits for the next frame that satisfies pred, consuming the frames before it.
    std::optional<Frame> next(const std::function<bool(const Frame &)> &pred, int ms = 5000)
    {
        QDeadlineTimer deadline(ms);
        while (true) {
            while (!_inbox.isEmpty()) {
                Frame f = _inbox.takeFirst();
                if (pred(f))
                    return f;
            }
            if (deadline.hasExpired() || _ws.state() == QAbstractSocket::UnconnectedState)
                return std::nullopt;
            QTest::qWait(10);
        }
    }
    std::optional<Frame> reply(const QString &ref)
    {
        return next([ref](const Frame &f) { return f.event == u"phx_reply" && f.ref == QJsonValue(ref); });
    }
    std::optional<Frame> change(int ms = 5000)
    {
        return next([](const Frame &f) { return f.event == u"postgres_changes"; }, ms);
    }

    // Joins topic with the given bindings; returns the reply frame.
    std::optional<Frame> join(const QString &topic, const QJsonArray &bindings, const QString &accessToken = {})
    {
        QJsonObject payload{{u"config"_s, QJsonObject{{u"postgres_changes"_s, bindings}}}};
        if (!accessToken.isEmpty())
            payload.insert(u"access_token"_s, accessToken);
        push(topic, u"phx_join"_s, payload, QString::number(_ref + 1));
        return reply(_lastRef);
    }

    bool waitClosed(int ms = 5000)
    {
        if (_ws.state() == QAbstractSocket::UnconnectedState)
            return true;
        QSignalSpy spy(&_ws, &QWebSocket::disconnected);
        return spy.wait(ms);
    }
    QWebSocketProtocol::CloseCode closeCode() const { return _ws.closeCode(); }
    bool isOpen() const { return _ws.state() == QAbstractSocket::ConnectedState; }
    int rawCount() const { return _raw; }

private:
    void _onText(const QString &t)
    {
        ++_raw;
        const QJsonDocument doc = QJsonDocument::fromJson(t.toUtf8());
        Frame f;
        if (_v2) {
            const QJsonArray a = doc.array();
            f = Frame{a[0], a[1], a[2].toString(), a[3].toString(), a[4].toObject(), false};
        } else {
            const QJsonObject o = doc.object();
            f = Frame{o.value("join_ref"_L1), o.value("ref"_L1), o.value("topic"_L1).toString(),
                      o.value("event"_L1).toString(), o.value("payload"_L1).toObject(), o.contains("join_ref"_L1)};
        }
        _inbox << f;
    }

    bool _v2;
    QWebSocket _ws;
    QList<Frame> _inbox;
    int _ref = 0;
    int _raw = 0;
    QString _lastRef;
};

// What the hub tests share: call startHub() from initTestCase and stopHub() from cleanupTestCase.
class RealtimeHubFixture
{
protected:
    void startHub();
    void stopHub();

    void sql(const QString &statement);
    QJsonObject b(const QString &table, const QString &event = u"*"_s, const QString &filter = {}) const;
    std::unique_ptr<Client> joined(bool v2, const QString &token, const QString &topic, const QJsonArray &bindings);
    qint64 insertNote(const QString &owner, int n, const QString &body = u"x"_s);

    PGconn *_pg = nullptr;
    QString _schema;
    QString _database;
    QByteArray _testPg;
    QWebSocketServer _server{u"realtime-test"_s, QWebSocketServer::NonSecureMode};
    std::unique_ptr<RealtimeHub> _hub;
    QUrl _url;
    int _topicSeq = 0;
};
