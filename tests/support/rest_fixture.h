#pragma once
// A lorenta-server process of the REST tests' own over a database of their own, with the tables,
// functions and rows they read and write.
#include "pg.h"
#include "server_fixture.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QTest>

#include <memory>

inline const QString kUserA = u"0a0a0a0a-0000-4000-8000-00000000000a"_qs;
inline const QString kUserB = u"0b0b0b0b-0000-4000-8000-00000000000b"_qs;

inline QList<int> ids(const QJsonValue &v)
{
    QList<int> out;
    for (const QJsonValue &row : v.toArray())
        out << row.toObject().value(u"id").toInt();
    return out;
}

// What the REST tests share: call startRest() with the test's own database name from initTestCase.
class RestFixture
{
protected:
    void startRest(const QString &database);

    ServerProcess _server;
    QByteArray _conninfo;
    std::unique_ptr<lorenta::PgConnection> _db;

    QString url(const QString &pathAndQuery) const { return _server.url + u"/rest/v1/"_qs + pathAndQuery; }

    ServerHttpReply call(const QByteArray &method, const QString &pathAndQuery, const QByteArray &body = {},
                         ServerHeaders headers = {}, const QByteArray &token = {})
    {
        headers.append({"apikey", _server.anonKey});
        headers.append({"Authorization", "Bearer " + (token.isEmpty() ? _server.anonKey : token)});
        return serverHttp(method, url(pathAndQuery), body, headers);
    }

    static QByteArray userToken(const QString &id)
    {
        return ServerProcess::token(QJsonObject{{u"sub"_qs, id}, {u"role"_qs, u"authenticated"_qs},
                                                {u"aud"_qs, u"authenticated"_qs}});
    }

    QByteArray scalar(const QByteArray &sql) { return _db->exec(sql).value(0, 0); }

    static ServerHeaders pageHeaders(const QByteArray &range, const QByteArray &prefer)
    {
        ServerHeaders h;
        if (!range.isEmpty())
            h.append({"Range", range});
        if (!prefer.isEmpty())
            h.append({"Prefer", prefer});
        return h;
    }
};
