// The 15 s limits of the sign-in, against a stand-in server that never answers the call under
// test; a refusal after the sign-in itself succeeded leaves no session behind.

#include "backend/backend.h"
#include "shell/lorenta_app.h"
#include "pages/auth_page.h"
#include "ui_probe.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Answers the password sign-in with a session (or not at all) and never answers REST reads.
class StandIn final : public QObject
{
    Q_OBJECT
public:
    // When false, the token request gets no answer either, so the sign-in call itself runs into
    // its limit.
    bool answerSignIn = false;
    QStringList requests;   // "METHOD path"

    StandIn()
    {
        // Listens on a local port the system picks; url() reads it back for Backend::initialize.
        _server.listen(QHostAddress::LocalHost);
        connect(&_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = _server.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { _read(socket); });
        });
    }
    QString url() const { return u"http://127.0.0.1:%1"_s.arg(_server.serverPort()); }
    int count(const QString &prefix) const
    {
        return int(std::count_if(requests.begin(), requests.end(), [&](const QString &r) { return r.startsWith(prefix); }));
    }

private:
    void _read(QTcpSocket *socket)
    {
        // The reference keeps partial data in _buffers between readyRead calls.
        QByteArray &buffer = _buffers[socket];
        buffer += socket->readAll();
        for (;;) {
            // A request is complete only when its header ends with a blank line and Content-Length
            // bytes of body follow. For example, a header ending at 120 with Content-Length 30
            // needs 154 bytes in the buffer.
            const qsizetype end = buffer.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QByteArray head = buffer.left(end);
            qsizetype length = 0;
            for (const QByteArray &line : head.split('\n'))
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            if (buffer.size() < end + 4 + length)
                return;
            // A request line such as "POST /auth/v1/token HTTP/1.1" splits on spaces into method,
            // path and version; only the first two are kept.
            const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
            // The consumed request is removed before answering, so the loop can parse the next one
            // from the same buffer.
            buffer.remove(0, end + 4 + length);
            const QString path = QString::fromLatin1(requestLine.value(1));
            requests.append(QString::fromLatin1(requestLine.value(0)) + u' ' + path);
            _answer(socket, path);
        }
    }

    void _answer(QTcpSocket *socket, const QString &path)
    {
        // startsWith lets a query string follow the path.
        if (path.startsWith(u"/auth/v1/token"_s) && answerSignIn) {
            const qint64 now = QDateTime::currentSecsSinceEpoch();
            const QJsonObject user{{u"id"_s, u"6f1c2a8e-0000-4000-8000-000000000001"_s},
                                   {u"email"_s, u"lambat@contoh.id"_s},
                                   {u"user_metadata"_s, QJsonObject{}}};
            // expires_at lies an hour after the current time, matching expires_in.
            const QJsonObject session{{u"access_token"_s, u"eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJ4In0.c2ln"_s},
                                      {u"token_type"_s, u"bearer"_s},
                                      {u"expires_in"_s, 3600},
                                      {u"expires_at"_s, now + 3600},
                                      {u"refresh_token"_s, u"refresh-1"_s},
                                      {u"user"_s, user}};
            _send(socket, "200 OK", QJsonDocument(session).toJson(QJsonDocument::Compact));
        } else if (path.startsWith(u"/auth/v1/logout"_s)) {
            // Sign-out is always answered, so a refused sign-in can drop its session without
            // waiting.
            _send(socket, "204 No Content", {});
        }
        // Anything else: no answer ever.
    }

    static void _send(QTcpSocket *socket, const QByteArray &status, const QByteArray &body)
    {
        // Content-Length lets the client read the body without the connection being closed.
        socket->write("HTTP/1.1 " + status + "\r\nContent-Type: application/json\r\nContent-Length: "
                      + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    }

    QTcpServer _server;
    QHash<QTcpSocket *, QByteArray> _buffers;
};

} // namespace

class TestAuthSignInTimeouts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void limits_data();
    void limits();

private:
    // One server serves the whole run, since initTestCase initializes the backend once with its
    // URL.
    StandIn _standIn;
    std::unique_ptr<LorentaApp> _app;
};

void TestAuthSignInTimeouts::initTestCase()
{
    BackendOptions options;
    options.url = _standIn.url();
    options.anonKey = u"anon"_s;
    options.persistSession = false;
    options.autoRefresh = false;
    options.restoreSession = false;
    options.secretStore = std::make_shared<MemoryStore>();
    Backend::initialize(options);
}

void TestAuthSignInTimeouts::init()
{
    // requests is cleared for each test, so the counts see only this test's calls.
    _standIn.requests.clear();
    _app = std::make_unique<LorentaApp>();
    _app->start(u"/login"_s);
}

void TestAuthSignInTimeouts::cleanup()
{
    _app.reset();
}

void TestAuthSignInTimeouts::limits_data()
{
    QTest::addColumn<bool>("answerSignIn");
    QTest::newRow("sign-in never answers") << false;
    // With the sign-in answered, the request left hanging is the profile read that comes after it.
    QTest::newRow("profile lookup never answers") << true;
}

void TestAuthSignInTimeouts::limits()
{
    QFETCH(bool, answerSignIn);
    _standIn.answerSignIn = answerSignIn;

    NoticeLog notices;
    QPointer<QWidget> page = _app->nav().current();
    page->findChild<QLineEdit *>(u"loginEmail"_s)->setText(u"lambat@contoh.id"_s);
    auto *password = page->findChild<QLineEdit *>(u"loginPassword"_s);
    password->setText(u"rahasia123"_s);
    auto *button = page->findChild<QPushButton *>(u"loginButton"_s);
    QTest::mouseClick(button, Qt::LeftButton);

    // Waits until the request that will hang has reached the server exactly once.
    QTRY_COMPARE(_standIn.count(answerSignIn ? u"GET /rest/v1/profiles"_s : u"POST /auth/v1/token"_s), 1);
    QVERIFY(!button->isEnabled());
    QTest::keyClick(password, Qt::Key_Return);   // a second sign-in while one runs: nothing starts
    QTest::mouseClick(button, Qt::LeftButton);

    // 25 s leaves room beyond the 15 s limit before the notice must appear.
    QVERIFY(notices.waitFor(1, 25000));
    QCOMPARE(notices.notices, QStringList{u"Gagal|Koneksi lambat atau server tidak merespons."_s});
    QTRY_VERIFY(button->isEnabled());
    // There is still one token request, so the extra Return and click started nothing.
    QCOMPARE(_standIn.count(u"POST /auth/v1/token"_s), 1);
    // The navigator still shows the same page; QPointer would read as null had it been destroyed.
    QCOMPARE(_app->nav().current(), page.data());
    QVERIFY2(!Backend::instance().auth().currentSession(), "the session of a refused sign-in stayed");
    // Only a sign-in that received a session has one to end, so logout is sent once in that row
    // and never in the other.
    QCOMPARE(_standIn.count(u"POST /auth/v1/logout"_s), answerSignIn ? 1 : 0);
}

QTEST_MAIN(TestAuthSignInTimeouts)
#include "auth_sign_in_timeouts.moc"
