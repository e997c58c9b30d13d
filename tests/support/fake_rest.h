#pragma once
// A scripted stand-in for the REST service: each request is answered by the test's handler,
// after the delay the handler chooses, so tests can make answers arrive in any order.

#include <QByteArray>
#include <QDate>
#include <QJsonArray>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QUrl>
#include <QUrlQuery>

#include <functional>

struct BackendOptions;

struct FakeRestRequest
{
    QByteArray method;
    QUrl url;   // path and query as sent
    QByteArray body;
    QUrlQuery query() const { return QUrlQuery(url); }
    // All values of one query parameter, percent-decoded.
    QStringList values(const QString &key) const;
};

// The dates of a load's "gte." and "lte." filters on column (invalid when absent).
std::pair<QDate, QDate> dateFilter(const FakeRestRequest &r, const QString &column);

struct FakeRestReply
{
    int status = 200;
    QByteArray body = "[]";
    int delayMs = 0;
    static FakeRestReply rows(const QJsonArray &rows, int delayMs = 0);
    static FakeRestReply error(int status, const QString &message, int delayMs = 0);
};

class FakeRest final : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<FakeRestReply(const FakeRestRequest &)>;
    explicit FakeRest(QObject *parent = nullptr);

    QString url() const;   // http://127.0.0.1:PORT
    void setHandler(Handler handler) { _handler = std::move(handler); }
    const QList<FakeRestRequest> &requests() const { return _requests; }
    int answered() const { return _answered; }

private:
    void serve(QTcpSocket *socket);

    QTcpServer _server;
    Handler _handler;
    QList<FakeRestRequest> _requests;
    int _answered = 0;
};

// A backend client on the fake: no session kept, restored or refreshed.
BackendOptions fakeRestOptions(const FakeRest &rest);
