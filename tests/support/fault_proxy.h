#pragma once
// A TCP proxy on 127.0.0.1 between a backend client and lorenta-server that loses, holds or cuts
// chosen requests: what a write does when its answer is lost, comes too late, or the request is
// sent twice (Qt's network layer sends a request again by itself when its connection closes before
// the answer). Connections stay open between requests as the server's do, so the client reuses
// them. It runs on the test's event loop: wait with QTest::qWaitFor or awaitTask.
//
//   FaultProxy proxy(serverUrl);
//   proxy.add("POST", u"/rest/v1/rpc/simpan_x"_s, FaultProxy::Fault::DropAnswer);
//   auto db = proxy.signedInClient(anonKey, email, password);   // a Backend of its own
//   ... the page saves through *db ...
//   QCOMPARE(proxy.reached("POST", u"/rest/v1/rpc/simpan_x"_s), 2);   // the first and Qt's resend

#include <QByteArray>
#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>

class Backend;
class QTcpSocket;

class FaultProxy final : public QObject
{
    Q_OBJECT
public:
    enum class Fault {
        DropAnswer,         // forwarded; once the server has answered, the client's connection closes unanswered
        HoldUntilGivenUp,   // kept until the client gives up (closes its connection), then forwarded
        Hold,               // kept until release(), then forwarded; a client still waiting gets the answer
        CloseUnsent,        // the client's connection closes; the server never sees the request
        Answer,             // answered by the proxy itself (status, body); the server never sees it
    };

    struct Exchange
    {
        int id = 0;
        QByteArray method;
        QString path;     // the target without its query
        QString target;   // as sent, query included
        QByteArray body;
        std::optional<Fault> fault;
        bool reachedServer = false;   // every byte of the request was handed to the server
        int status = 0;               // the server's answer, 0 until it has answered
        QByteArray answer;            // the server's answer body
        bool clientGone = false;      // the client closed the connection before it had an answer
        QJsonValue json() const;      // the request body as JSON
    };

    explicit FaultProxy(const QString &upstreamUrl, QObject *parent = nullptr);
    ~FaultProxy() override;

    QString url() const;   // http://127.0.0.1:PORT

    // The next `times` requests of this method whose path (the query aside) is `path` meet the fault;
    // rules are met in the order they were added. `status` and `body` are for Fault::Answer.
    void add(const QByteArray &method, const QString &path, Fault fault, int times = 1, int status = 0,
             const QByteArray &body = {});
    void clearFaults();
    // Held requests (Fault::Hold, and HoldUntilGivenUp ones whose client still waits) go on now.
    void release();

    QList<Exchange> exchanges() const { return _exchanges; }   // every request, in arrival order
    QList<Exchange> exchanges(const QByteArray &method, const QString &path) const;
    int reached(const QByteArray &method, const QString &path) const;    // handed to the server
    int answered(const QByteArray &method, const QString &path) const;   // answered by the server
    int connections() const { return _connections; }                     // client connections taken
    bool heldAnswered() const;   // every request held (Fault::Hold) has had the server's answer

    // A client of this proxy of its own, signed out; `requestLimit` is its time limit per request
    // (the point where it gives up).
    std::unique_ptr<Backend> client(const QString &anonKey,
                                    std::chrono::milliseconds requestLimit = std::chrono::seconds(30)) const;
    // The same, signed in with the password.
    std::unique_ptr<Backend> signedInClient(const QString &anonKey, const QString &email, const QString &password,
                                            std::chrono::milliseconds requestLimit = std::chrono::seconds(30)) const;

signals:
    void requestSeen(int id);
    void reachedServer(int id);
    void serverAnswered(int id, int status);
    void clientGaveUp(int id);

private:
    struct Rule
    {
        QByteArray method;
        QString path;
        Fault fault;
        int times;
        int status;
        QByteArray body;
    };
    class Link;
    friend class Link;

    void _accept();
    std::optional<Rule> _take(const QByteArray &method, const QString &path);
    Exchange &_exchange(int id) { return _exchanges[id - 1]; }

    QTcpServer _server;
    QUrl _upstream;
    QList<Rule> _rules;
    QList<Exchange> _exchanges;
    int _connections = 0;
};
