#include "pg.h"

#include <libpq-fe.h>

namespace lorenta {

namespace {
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
}

PgConnection::~PgConnection()
{
    if (_c)
        PQfinish(_c);
}

PgResult PgConnection::exec(const QByteArray &sql, const PgParams &params)
{
    std::vector<const char *> values;
    std::vector<int> lengths;
    values.reserve(params.size());
    lengths.reserve(params.size());
    for (const auto &p : params) {
        values.push_back(p ? p->constData() : nullptr);
        lengths.push_back(p ? int(p->size()) : 0);
    }
    PGresult *r = PQexecParams(_c, sql.constData(), int(params.size()), nullptr, values.data(), lengths.data(),
                               nullptr, 0);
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
    PGresult *r = PQexec(_c, sql.constData());
    const auto status = PQresultStatus(r);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        PgError e = errorOf(r, _c);
        PQclear(r);
        throw PgException(std::move(e));
    }
    PQclear(r);
}

bool PgConnection::healthy() const
{
    return _c && PQstatus(_c) == CONNECTION_OK && PQtransactionStatus(_c) == PQTRANS_IDLE;
}

void PgConnection::reset()
{
    PQreset(_c);
}

PgPool::PgPool(QByteArray conninfo, int size) : _conninfo(std::move(conninfo)), _free(size) {}

PgPool::~PgPool() = default;

PgPool::Lease PgPool::acquire()
{
    std::unique_lock lock(_mutex);
    _available.wait(lock, [this] { return !_idle.empty() || _free > 0; });
    if (!_idle.empty()) {
        auto c = std::move(_idle.back());
        _idle.pop_back();
        lock.unlock();
        if (!c->healthy()) {
            c->reset();
            if (!c->healthy()) {
                giveBack(nullptr);
                throw PgException(PgError{"08006", QStringLiteral("database connection lost"), {}, {}});
            }
        }
        return Lease(*this, std::move(c));
    }
    --_free;
    lock.unlock();
    try {
        return Lease(*this, std::make_unique<PgConnection>(_conninfo));
    } catch (...) {
        giveBack(nullptr);
        throw;
    }
}

void PgPool::giveBack(std::unique_ptr<PgConnection> c)
{
    {
        std::lock_guard lock(_mutex);
        if (c && c->healthy())
            _idle.push_back(std::move(c));
        else
            ++_free;   // a broken connection is dropped; a new one may be opened in its place
    }
    _available.notify_one();
}

PgPool::Lease::~Lease()
{
    if (_pool && _c)
        _pool->giveBack(std::move(_c));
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
