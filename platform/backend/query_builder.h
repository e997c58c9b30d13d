#pragma once
// Builder of one REST call on a table. A value type: every call returns *this, and the async calls
// copy the builder into their coroutine, so `auto t = db.from("x").execute();` is safe.

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

class BackendConnection;

// One HTTP request as the builder would send it; unit tests read it without a server.
struct RestRequest
{
    QByteArray method;
    QUrl url;
    QList<std::pair<QByteArray, QByteArray>> headers;   // besides apikey / Authorization
    QByteArray body;
    QByteArray header(const QByteArray &name) const;
};

// What one page of a read adds to the caller's request.
struct RestPage
{
    int offset = 0;                                    // rows skipped
    std::optional<int> limit;                          // default: the caller's limit less offset
    QStringList extraOrder;                            // tie-breakers after the caller's order
    QList<std::pair<QString, QString>> extraFilters;   // the key range after the last row read
    std::optional<QString> select;                     // the caller's columns widened by key columns
    std::optional<QStringList> order;                  // in place of the caller's order
};

class QueryBuilder
{
public:
    enum class Action { Select, Insert, Update, Upsert, Delete };

    QueryBuilder(BackendConnection *backend, QString table);

    QueryBuilder &select(const QString &columns = QStringLiteral("*"));   // writes: return=representation
    QueryBuilder &eq(const QString &col, const QVariant &v);               // a null value sends is.null
    QueryBuilder &neq(const QString &col, const QVariant &v);
    QueryBuilder &gt(const QString &col, const QVariant &v);
    QueryBuilder &gte(const QString &col, const QVariant &v);
    QueryBuilder &lt(const QString &col, const QVariant &v);
    QueryBuilder &lte(const QString &col, const QVariant &v);
    QueryBuilder &in(const QString &col, const QVariantList &values);
    // col equals one of values, where a null value stands for IS NULL (a version a write expects).
    QueryBuilder &oneOf(const QString &col, const QVariantList &values);
    QueryBuilder &isNull(const QString &col);
    QueryBuilder &notNull(const QString &col);
    QueryBuilder &match(const QVariantMap &colValues);
    // No direction: col.desc.nullslast. With a direction and no nulls choice: nulls last.
    QueryBuilder &order(const QString &col, std::optional<bool> ascending = {},
                        std::optional<bool> nullsFirst = {});
    QueryBuilder &limit(int n);
    QueryBuilder &timeout(std::chrono::milliseconds);   // default: the client's requestLimit
    // Columns that identify a row; used as the tie-breaker when a read must be paged. Default "id".
    QueryBuilder &primaryKey(const QStringList &columns);

    QueryBuilder &insert(const QJsonValue &rowOrRows);
    QueryBuilder &update(const QJsonObject &values);
    QueryBuilder &upsert(const QJsonValue &rowOrRows, const QStringList &onConflict = {},
                         bool ignoreDuplicates = false);
    QueryBuilder &remove();

    QCoro::Task<QJsonArray> execute() const;                       // every row, paging past the row cap
    // A read's rows handed over a page at a time, in its order, so that no caller must hold the
    // whole answer. The sink runs between two awaits of the read: it must own (or share) what it
    // writes to, since the caller may be gone by then. An error of a later page throws after the
    // pages before it were handed over.
    using PageSink = std::function<void(const QJsonArray &rows)>;
    QCoro::Task<> forEachPage(PageSink sink) const;
    // The same with each row's text as the server wrote it (pageRowTextsOf), for a caller that keeps
    // rows as text: a page is neither parsed nor written out again. Where the read had to add key
    // columns to the select, the page is parsed to drop them and its rows written compact.
    using PageTextSink = std::function<void(QList<QByteArray> rows)>;
    QCoro::Task<> forEachPageText(PageTextSink sink) const;
    QCoro::Task<QJsonObject> single() const;                       // PGRST116 unless exactly one row
    QCoro::Task<std::optional<QJsonObject>> maybeSingle() const;   // nullopt for none, error for several

    // The request of one page of a read: the caller's request narrowed by what the page adds.
    enum class Shape { Array, Object };
    using Page = RestPage;
    RestRequest request(Shape shape = Shape::Array, const Page &page = {}) const;

    // Read access for the call helpers.
    BackendConnection *backend() const { return _backend; }
    Action action() const { return _action; }
    std::optional<int> limitValue() const { return _limit; }
    std::chrono::milliseconds timeoutValue() const { return _timeout; }
    const QStringList &primaryKeyColumns() const { return _primaryKey; }
    const QStringList &orderTerms() const { return _order; }
    const std::optional<QString> &selectValue() const { return _select; }
    const QString &table() const { return _table; }

private:
    QueryBuilder &filter(const QString &col, const QString &opValue);

    QPointer<BackendConnection> _backend;
    QString _table;
    std::optional<QString> _select;
    QList<std::pair<QString, QString>> _filters;   // column, "op.value" (not yet percent-encoded)
    QStringList _order;
    std::optional<int> _limit;
    std::chrono::milliseconds _timeout = std::chrono::seconds(30);
    QStringList _primaryKey{QStringLiteral("id")};
    Action _action = Action::Select;
    QJsonValue _body;
    QStringList _onConflict;
    bool _ignoreDuplicates = false;
};
