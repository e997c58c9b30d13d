#pragma once
// A thin RAII layer over libpq and a pool of connections shared by the worker threads.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <vector>

struct pg_conn;
struct pg_result;
struct pg_cancel;

namespace lorenta {

struct PgError
{
    QByteArray sqlstate;    // empty for connection failures
    QString message, detail, hint;
};

class PgException : public std::runtime_error
{
public:
    explicit PgException(PgError e);
    PgError error;
};

using PgParams = std::vector<std::optional<QByteArray>>;   // nullopt is SQL NULL

// One statement of a pipeline. Prepared ones are parsed and planned once per connection, so their
// text must hold identifiers only: every value is a parameter.
struct PgStatement
{
    QByteArray sql;
    PgParams params;
    bool prepared = true;
};

class PgResult final
{
public:
    explicit PgResult(pg_result *result) : _r(result) {}
    PgResult(PgResult &&other) noexcept : _r(std::exchange(other._r, nullptr)) {}
    PgResult &operator=(PgResult &&other) noexcept;
    ~PgResult();

    int rows() const;
    int columns() const;
    bool isNull(int row, int col) const;
    QByteArray value(int row, int col) const;
    QString text(int row, int col) const { return QString::fromUtf8(value(row, col)); }
    QByteArrayView view(int row, int col) const;   // valid while the result lives
    unsigned type(int col) const;                  // the column's type OID
    const char *name(int col) const;
    qint64 affected() const;          // rows touched by INSERT / UPDATE / DELETE

private:
    pg_result *_r = nullptr;
};

class PgConnection final
{
public:
    explicit PgConnection(const QByteArray &conninfo);   // throws PgException
    PgConnection(const PgConnection &) = delete;
    PgConnection &operator=(const PgConnection &) = delete;
    ~PgConnection();

    // Parameters are text with unknown type, so PostgreSQL coerces them to what the statement needs.
    PgResult exec(const QByteArray &sql, const PgParams &params = {});
    // Several statements without parameters (fixed SQL only).
    void execScript(const QByteArray &sql);
    // Sends every statement, then one Sync, and reads the answers: one round trip. On an error the
    // connection is left idle (an open transaction rolled back) and the error thrown. A prepared
    // statement whose plan went stale (0A000) makes it forget its statements and try once more,
    // and so does a session the server ended while it lay idle, on a new session.
    std::vector<PgResult> pipeline(const std::vector<PgStatement> &statements);
    bool healthy() const;
    // Dates written as text read YYYY-MM-DD (DateStyle ISO), as JSON writes them.
    bool isoDates() const;
    void reset();
    // Asks the server to cancel the statement running on this connection; any thread may call it.
    void cancel();
    qsizetype preparedCount() const { return _prepared.size(); }

    static constexpr qsizetype kMaxPrepared = 256;

private:
    void checkSession();
    std::vector<PgResult> pipelineOnce(const std::vector<PgStatement> &statements);
    void forgetPrepared();
    void leaveIdle();
    void awaitResult();
    void renewCancel();

    pg_conn *_c = nullptr;
    std::mutex _cancelMutex;
    pg_cancel *_cancel = nullptr;
    QHash<QByteArray, QByteArray> _prepared;   // statement text -> its name on this connection
    quint64 _nextName = 0;
    // Lent from the pool and not used since: the server may have ended the session meanwhile. A
    // pipeline finds that in its first answer; a plain statement polls the socket first.
    bool _unchecked = false;
    bool _bulky = false;   // has sent a statement large enough that its buffers should go with it

    friend class PgPool;
};

// While it lives, a hang-up on `descriptor` (the client of this thread's request) cancels the
// statement this thread waits for: nobody is left to read its answer.
class PgCancelOnHangUp final
{
public:
    explicit PgCancelOnHangUp(int descriptor);
    PgCancelOnHangUp(const PgCancelOnHangUp &) = delete;
    PgCancelOnHangUp &operator=(const PgCancelOnHangUp &) = delete;
    ~PgCancelOnHangUp();

private:
    int _previous;
};

// Every connection of a pool stayed lent out for as long as a request may wait for one.
class PgPoolBusy : public std::runtime_error
{
public:
    PgPoolBusy() : std::runtime_error("no database connection became free in time") {}
};

// A fixed number of connections; acquire() waits while all are lent out, up to `waitBound`.
class PgPool final
{
public:
    PgPool(QByteArray conninfo, int size, std::chrono::milliseconds waitBound = std::chrono::seconds(10));
    PgPool(const PgPool &) = delete;
    PgPool &operator=(const PgPool &) = delete;
    ~PgPool();

    class Lease
    {
    public:
        Lease(PgPool &pool, std::unique_ptr<PgConnection> c) : _pool(&pool), _c(std::move(c)) {}
        Lease(Lease &&other) noexcept = default;
        Lease(const Lease &) = delete;
        ~Lease();
        PgConnection &operator*() const { return *_c; }
        PgConnection *operator->() const { return _c.get(); }

    private:
        PgPool *_pool;
        std::unique_ptr<PgConnection> _c;
    };

    // Throws PgException when no connection can be made, PgPoolBusy when none came free in time.
    Lease acquire();
    const QByteArray &conninfo() const { return _conninfo; }
    // Cancels the statements of every connection lent out (at shutdown, after the grace period).
    void cancelRunning();

private:
    void giveBack(std::unique_ptr<PgConnection> c);
    Lease lend(std::unique_ptr<PgConnection> c);

    const QByteArray _conninfo;
    const std::chrono::milliseconds _waitBound;
    std::mutex _mutex;
    std::condition_variable _available;
    std::vector<std::unique_ptr<PgConnection>> _idle;
    std::vector<PgConnection *> _lent;
    int _free;   // connections that may still be opened or are idle
};

// A transaction that rolls back unless committed.
class PgTransaction final
{
public:
    PgTransaction(PgConnection &c, bool readOnly);
    // One request's transaction: BEGIN, `setup`, `statement` and, with `commitNow`, COMMIT in one
    // round trip; otherwise it stays open for the caller to decide. A read-only one committed at
    // once is `setup` and `statement` alone, in the pipeline's own transaction: `setup` must make
    // it read only (settingsStatement does).
    PgTransaction(PgConnection &c, bool readOnly, PgStatement setup, PgStatement statement, bool commitNow);
    PgTransaction(const PgTransaction &) = delete;
    PgTransaction &operator=(const PgTransaction &) = delete;
    ~PgTransaction();
    void commit();
    void rollback();
    const PgResult &result() const { return _result; }   // the statement's, with the second form

private:
    PgConnection &_c;
    bool _open = true;
    PgResult _result{nullptr};
};

} // namespace lorenta
