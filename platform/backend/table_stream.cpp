#include "backend/table_stream.h"

#include "backend/backend.h"

using namespace Qt::Literals::StringLiterals;

bool samePrimaryKey(const QJsonObject &, const QJsonObject &, const QStringList &) { return false; }
void applyChange(QList<QJsonObject> &, const PostgresChange &, const QStringList &) {}
void sortRows(QList<QJsonObject> &, const QString &, bool) {}

TableStream::TableStream(Backend &backend, QString table, QStringList primaryKey, QObject *parent)
    : QObject(parent), _backend(backend), _table(std::move(table)), _primaryKey(std::move(primaryKey))
{
}

TableStream::~TableStream() = default;

TableStream &TableStream::eq(const QString &col, const QVariant &v)
{
    _eq = std::pair{col, v};
    return *this;
}

TableStream &TableStream::order(const QString &col, bool ascending)
{
    _order = std::pair{col, ascending};
    return *this;
}

TableStream &TableStream::limit(int n)
{
    _limit = n;
    return *this;
}

void TableStream::start() {}

QJsonArray TableStream::rows() const
{
    QJsonArray a;
    for (const QJsonObject &o : _rows)
        a.append(o);
    return a;
}

QCoro::Task<> TableStream::_fetch() { co_return; }
void TableStream::_onChange(const PostgresChange &) {}
void TableStream::_publish() {}
