#pragma once
// Counts the answers a backend client has taken in. FakeRest's own count says an answer was
// written to the socket, not that the page read it; a test that asserts what the page made of an
// answer waits for this count, never for a fixed time after the write.

#include "backend/connection.h"

#include <QNetworkAccessManager>
#include <QTest>

class ClientReplies
{
public:
    explicit ClientReplies(BackendConnection &db)
    {
        // The manager's own connection to each reply comes before the awaiting coroutine's, and
        // the count is read between events: once it moves, the page has resumed on that answer.
        _connection = QObject::connect(&db.network(), &QNetworkAccessManager::finished, [this] { ++_count; });
    }
    ~ClientReplies() { QObject::disconnect(_connection); }
    ClientReplies(const ClientReplies &) = delete;
    ClientReplies &operator=(const ClientReplies &) = delete;

    int count() const { return _count; }
    // Waits until `n` answers have been taken in; the bound only stops a hang.
    bool waitFor(int n, int timeoutMs = 15000)
    {
        return QTest::qWaitFor([&] { return _count >= n; }, timeoutMs);
    }

private:
    QMetaObject::Connection _connection;
    int _count = 0;
};
