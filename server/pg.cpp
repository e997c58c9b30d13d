#include "pg.h"

#include <libpq-fe.h>

#include <QVarLengthArray>

#include <algorithm>
#include <cerrno>
#include <poll.h>

namespace lorenta {

namespace {
// Parameter values and lengths as libpq takes them; most statements have a few, kept on the stack.
struct ParamArrays
{
    explicit ParamArrays(const PgParams &params)
    {
        for (const auto &p : params) {
            values.push_back(p ? p->constData() : nullptr);
            lengths.push_back(p ? int(p->size()) : 0);
            bytes += p ? p->size() : 0;
        }
    }
    int count() const { return int(values.size()); }
    QVarLengthArray<const char *, 16> values;
    QVarLengthArray<int, 16> lengths;
    qsizetype bytes = 0;
};

// libpq keeps its send buffer as large as the largest statement it sent, for the session's life:
// a connection that sent more than this is closed when given back, not kept.
constexpr qsizetype kBulkyBytes = 1024 * 1024;

// The descriptor whose hang-up cancels this thread's statement; -1 for none.
thread_local int t_hangUpDescriptor = -1;

// Nothing of the request reached the server in a form it could commit: a new session may retry it.
struct PgNotSent : PgException
{
    using PgException::PgException;
};

PgError errorOf(const PGresult *r, PGconn *c)
{
    PgError e;
    if (r) {
        e.sqlstate = PQresultErrorField(r, PG_DIAG_SQLSTATE);
        e.message = QString::fromUtf8(PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY));
        e.detail = QString::fromUtf8(PQresultErrorField(r, PG_DIAG_MESSAGE_DETAIL));
        e.hint = QString::fromUtf8(PQresultErrorField(r, PG_DIAG_MESSAGE_HINT));
    }
    if (e.message.isEmpty() && c)
        e.message = QString::fromUtf8(PQerrorMessage(c)).trimmed();
    if (e.sqlstate.isEmpty() && c && PQstatus(c) != CONNECTION_OK)
        e.sqlstate = "08006";
    return e;
}
} // namespace

PgException::PgException(PgError e) : std::runtime_error(e.message.toStdString()), error(std::move(e)) {}

PgResult &PgResult::operator=(PgResult &&other) noexcept
{
    if (this != &other) {
        if (_r)
            PQclear(_r);
        _r = std::exchange(other._r, nullptr);
    }
    return *this;
}

PgResult::~PgResult()
{
    if (_r)
        PQclear(_r);
}

int PgResult::rows() const { return _r ? PQntuples(_r) : 0; }
int PgResult::columns() const { return _r ? PQnfields(_r) : 0; }
bool PgResult::isNull(int row, int col) const { return PQgetisnull(_r, row, col) != 0; }

QByteArray PgResult::value(int row, int col) const
{
    return QByteArray(PQgetvalue(_r, row, col), PQgetlength(_r, row, col));
}

QByteArrayView PgResult::view(int row, int col) const
{
    return QByteArrayView(PQgetvalue(_r, row, col), PQgetlength(_r, row, col));
}

unsigned PgResult::type(int col) const
{
    return PQftype(_r, col);
}

const char *PgResult::name(int col) const
{
    return PQfname(_r, col);
}

qint64 PgResult::affected() const
{
    return _r ? QByteArray(PQcmdTuples(_r)).toLongLong() : 0;
}

PgConnection::PgConnection(const QByteArray &conninfo)
{
    _c = PQconnectdb(conninfo.constData());
    if (PQstatus(_c) != CONNECTION_OK) {
        PgError e = errorOf(nullptr, _c);
        PQfinish(_c);
        _c = nullptr;
        throw PgException(std::move(e));
    }
    PQsetClientEncoding(_c, "UTF8");
    renewCancel();
}

PgConnection::~PgConnection()
{
    if (_cancel)
        PQfreeCancel(_cancel);
    if (_c)
        PQfinish(_c);
}

void PgConnection::renewCancel()
{
    std::lock_guard lock(_cancelMutex);
    if (_cancel)
        PQfreeCancel(_cancel);
    _cancel = PQgetCancel(_c);
}

void PgConnection::cancel()
{
    std::lock_guard lock(_cancelMutex);
    char error[256];
    if (_cancel)
        PQcancel(_cancel, error, sizeof error);
}

// Waits for the next result like PQgetResult would, but also watches the client of this thread's
// request: once it hangs up, the statement is cancelled instead of running on for nobody.
void PgConnection::awaitResult()
{
    const int client = t_hangUpDescriptor;
    if (client < 0)
        return;
    bool cancelled = false;
    while (PQisBusy(_c)) {
        pollfd fds[2] = {{PQsocket(_c), POLLIN, 0}, {client, POLLRDHUP, 0}};
        if (::poll(fds, cancelled ? 1 : 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (!cancelled && (fds[1].revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL))) {
            cancel();
            cancelled = true;
        }
        if (fds[0].revents && PQconsumeInput(_c) == 0)
            return;   // PQgetResult reports the broken connection
    }
}

void PgConnection::checkSession()
{
    if (!std::exchange(_unchecked, false) || !_c || PQsocket(_c) < 0)
        return;
    // Idle, yet the server has spoken or hung up: it ended this session (a restart, a terminate).
    pollfd p{PQsocket(_c), POLLIN, 0};
    if (::poll(&p, 1, 0) > 0)
        reset();
}

PgCancelOnHangUp::PgCancelOnHangUp(int descriptor) : _previous(std::exchange(t_hangUpDescriptor, descriptor)) {}

PgCancelOnHangUp::~PgCancelOnHangUp()
{
    t_hangUpDescriptor = _previous;
}

PgResult PgConnection::exec(const QByteArray &sql, const PgParams &params)
{
    checkSession();
    const ParamArrays a(params);
    _bulky = _bulky || a.bytes >= kBulkyBytes;
    PGresult *r = PQexecParams(_c, sql.constData(), a.count(), nullptr, a.values.data(), a.lengths.data(), nullptr, 0);
    const auto status = PQresultStatus(r);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        PgError e = errorOf(r, _c);
        PQclear(r);
        throw PgException(std::move(e));
    }
    return PgResult(r);
}

void PgConnection::execScript(const QByteArray &sql)
{
    checkSession();
    PGresult *r = PQexec(_c, sql.constData());
    const auto status = PQresultStatus(r);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        PgError e = errorOf(r, _c);
        PQclear(r);
        throw PgException(std::move(e));
    }
    PQclear(r);
}

std::vector<PgResult> PgConnection::pipeline(const std::vector<PgStatement> &statements)
{
    try {
        return pipelineOnce(statements);
    } catch (const PgNotSent &broken) {
        // The session was gone before the request could run: once more on a new one.
        reset();
        if (PQstatus(_c) != CONNECTION_OK)
            throw PgException(broken.error);
        return pipelineOnce(statements);
    } catch (const PgException &e) {
        // A table changed under a prepared plan ("cached plan must not change result type").
        if (e.error.sqlstate != "0A000" || _prepared.isEmpty() || !healthy())
            throw;
    }
    forgetPrepared();
    return pipelineOnce(statements);
}

std::vector<PgResult> PgConnection::pipelineOnce(const std::vector<PgStatement> &statements)
{
    _unchecked = false;   // an ended session shows in the first answer
    if (_prepared.size() + qsizetype(statements.size()) > kMaxPrepared)
        forgetPrepared();
    if (PQenterPipelineMode(_c) != 1)
        throw PgException(errorOf(nullptr, _c));
    auto lost = [this] {
        PgError e = errorOf(nullptr, _c);
        e.sqlstate = "08006";
        return e;
    };

    // What was sent, in order: a Prepare (statement -1, with the text and name) or a statement.
    struct Sent
    {
        int statement;
        QByteArray text, name;
    };
    std::vector<Sent> sent;
    sent.reserve(statements.size());
    QHash<QByteArray, QByteArray> preparing;
    bool ok = true;
    for (int i = 0; i < int(statements.size()) && ok; ++i) {
        const PgStatement &st = statements[size_t(i)];
        const ParamArrays a(st.params);
        const int n = a.count();
        _bulky = _bulky || a.bytes >= kBulkyBytes;
        if (!st.prepared) {
            ok = PQsendQueryParams(_c, st.sql.constData(), n, nullptr, a.values.data(), a.lengths.data(), nullptr, 0) == 1;
        } else {
            QByteArray name = _prepared.value(st.sql, preparing.value(st.sql));
            if (name.isEmpty()) {
                name = "lorenta_" + QByteArray::number(++_nextName);
                ok = PQsendPrepare(_c, name.constData(), st.sql.constData(), n, nullptr) == 1;
                sent.push_back(Sent{-1, st.sql, name});
                preparing.insert(st.sql, name);
            }
            ok = ok && PQsendQueryPrepared(_c, name.constData(), n, a.values.data(), a.lengths.data(), nullptr, 0) == 1;
        }
        sent.push_back(Sent{i, {}, {}});
    }
    // Only a lost connection fails a send. Before the Sync no commit can have been complete, so
    // nothing ran for good; a failed Sync may follow a commit that went through: its outcome is unknown.
    if (!ok) {
        PQexitPipelineMode(_c);
        throw PgNotSent(lost());
    }
    if (PQpipelineSync(_c) != 1)
        throw PgException(lost());

    std::vector<PgResult> results;
    results.reserve(statements.size());
    for (size_t i = 0; i < statements.size(); ++i)
        results.emplace_back(nullptr);
    std::optional<PgError> error;
    for (const Sent &s : sent) {
        awaitResult();
        PGresult *r = PQgetResult(_c);
        if (!r) {
            PgError e = errorOf(nullptr, _c);
            e.sqlstate = "08006";
            throw PgException(std::move(e));
        }
        const auto status = PQresultStatus(r);
        if (status == PGRES_FATAL_ERROR) {
            if (!error)
                error = errorOf(r, _c);
            // A farewell as the first answer: the session had ended before this request came (a
            // restart, a terminate while it lay idle). Answers come in order, so nothing ran.
            if (&s == &sent.front() && error->sqlstate.startsWith("57P")) {
                PQclear(r);
                throw PgNotSent(std::move(*error));
            }
        } else if (s.statement < 0) {
            if (status == PGRES_COMMAND_OK)
                _prepared.insert(s.text, s.name);
        } else if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
            results[size_t(s.statement)] = PgResult(std::exchange(r, nullptr));
        }
        if (r)
            PQclear(r);
        while ((r = PQgetResult(_c)))   // the end of this command's answers
            PQclear(r);
    }
    awaitResult();
    PGresult *sync = PQgetResult(_c);
    const bool synced = sync && PQresultStatus(sync) == PGRES_PIPELINE_SYNC;
    if (sync)
        PQclear(sync);
    if (!synced || PQexitPipelineMode(_c) != 1) {
        PgError e = errorOf(nullptr, _c);
        e.sqlstate = "08006";
        throw PgException(std::move(e));
    }
    if (error) {
        leaveIdle();
        throw PgException(std::move(*error));
    }
    return results;
}

void PgConnection::forgetPrepared()
{
    _prepared.clear();
    execScript("deallocate all");
}

void PgConnection::leaveIdle()
{
    const auto status = PQtransactionStatus(_c);
    if (status == PQTRANS_INTRANS || status == PQTRANS_INERROR) {
        try {
            execScript("rollback");
        } catch (const PgException &) {
            // healthy() stays false and the pool drops the connection
        }
    }
}

bool PgConnection::healthy() const
{
    return _c && PQstatus(_c) == CONNECTION_OK && PQtransactionStatus(_c) == PQTRANS_IDLE;
}

bool PgConnection::isoDates() const
{
    const char *style = _c ? PQparameterStatus(_c, "DateStyle") : nullptr;
    return style && qstrncmp(style, "ISO", 3) == 0;
}

void PgConnection::reset()
{
    _prepared.clear();   // a new session holds none
    PQreset(_c);
    if (PQstatus(_c) == CONNECTION_OK)
        PQsetClientEncoding(_c, "UTF8");
    renewCancel();
}

PgPool::PgPool(QByteArray conninfo, int size, std::chrono::milliseconds waitBound)
    : _conninfo(std::move(conninfo)), _waitBound(waitBound), _free(size)
{
}

PgPool::~PgPool() = default;

PgPool::Lease PgPool::acquire()
{
    std::unique_lock lock(_mutex);
    if (!_available.wait_for(lock, _waitBound, [this] { return !_idle.empty() || _free > 0; }))
        throw PgPoolBusy();
    if (!_idle.empty()) {
        auto c = std::move(_idle.back());
        _idle.pop_back();
        lock.unlock();
        // A session the server ended while it lay idle (a restart) is found and replaced at its
        // first use.
        c->_unchecked = true;
        if (!c->healthy()) {
            c->reset();
            if (!c->healthy()) {
                giveBack(nullptr);
                throw PgException(PgError{"08006", QStringLiteral("database connection lost"), {}, {}});
            }
        }
        return lend(std::move(c));
    }
    --_free;
    lock.unlock();
    std::unique_ptr<PgConnection> fresh;
    try {
        fresh = std::make_unique<PgConnection>(_conninfo);
    } catch (...) {
        giveBack(nullptr);
        throw;
    }
    return lend(std::move(fresh));
}

PgPool::Lease PgPool::lend(std::unique_ptr<PgConnection> c)
{
    std::lock_guard lock(_mutex);
    _lent.push_back(c.get());
    return Lease(*this, std::move(c));
}

void PgPool::cancelRunning()
{
    std::lock_guard lock(_mutex);
    for (PgConnection *c : _lent)
        c->cancel();
}

void PgPool::giveBack(std::unique_ptr<PgConnection> c)
{
    {
        std::lock_guard lock(_mutex);
        if (c)
            _lent.erase(std::remove(_lent.begin(), _lent.end(), c.get()), _lent.end());
        if (c && c->healthy() && !c->_bulky)
            _idle.push_back(std::move(c));
        else
            ++_free;   // a broken or bulky one is dropped; a new one may be opened in its place
    }
    _available.notify_one();
}

PgPool::Lease::~Lease()
{
    if (_pool && _c)
        _pool->giveBack(std::move(_c));
}

namespace {
std::vector<PgStatement> requestSteps(bool readOnly, PgStatement setup, PgStatement statement, bool commitNow)
{
    std::vector<PgStatement> steps;
    steps.reserve(4);
    // Statements up to a Sync run in one transaction of their own, committed at the Sync: a read
    // committed at once needs no BEGIN and COMMIT (two answers less), its setup makes it read only.
    if (readOnly && commitNow) {
        steps.push_back(std::move(setup));
        steps.push_back(std::move(statement));
        return steps;
    }
    // BEGIN and COMMIT are prepared too: parsed once per connection like the request's statements.
    // Their texts are literals, so a request copies none of them.
    steps.push_back(PgStatement{readOnly ? QByteArrayLiteral("begin isolation level read committed read only")
                                         : QByteArrayLiteral("begin isolation level read committed"),
                                {}});
    steps.push_back(std::move(setup));
    steps.push_back(std::move(statement));
    if (commitNow)
        steps.push_back(PgStatement{QByteArrayLiteral("commit"), {}});
    return steps;
}
} // namespace

PgTransaction::PgTransaction(PgConnection &c, bool readOnly, PgStatement setup, PgStatement statement, bool commitNow)
    : _c(c), _open(false)   // a failed pipeline has already left the connection idle
{
    std::vector<PgResult> results = _c.pipeline(requestSteps(readOnly, std::move(setup), std::move(statement), commitNow));
    _result = std::move(results[readOnly && commitNow ? 1 : 2]);
    _open = !commitNow;
}

PgTransaction::PgTransaction(PgConnection &c, bool readOnly) : _c(c)
{
    _c.exec(readOnly ? "begin isolation level read committed read only" : "begin isolation level read committed");
}

PgTransaction::~PgTransaction()
{
    if (_open) {
        try {
            _c.exec("rollback");
        } catch (...) {
        }
    }
}

void PgTransaction::commit()
{
    _open = false;
    _c.exec("commit");
}

void PgTransaction::rollback()
{
    _open = false;
    _c.exec("rollback");
}

} // namespace lorenta
