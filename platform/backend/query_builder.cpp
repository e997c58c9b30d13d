#include "backend/query_builder.h"

#include "backend/connection.h"
#include "backend/http.h"
#include "backend/rest_json.h"
#include "backend/rest_url.h"

#include <QJsonDocument>
#include <QLoggingCategory>
#include <QSet>

using namespace Qt::Literals::StringLiterals;

Q_LOGGING_CATEGORY(lcRest, "lorenta.backend.rest")

QByteArray RestRequest::header(const QByteArray &name) const
{
    for (const auto &[k, v] : headers)
        if (k.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    return {};
}

QueryBuilder::QueryBuilder(BackendConnection *backend, QString table) : _backend(backend), _table(std::move(table))
{
    if (backend)
        _timeout = backend->options().requestLimit;
}

QueryBuilder &QueryBuilder::select(const QString &columns)
{
    _select = columns;
    return *this;
}

QueryBuilder &QueryBuilder::filter(const QString &col, const QString &opValue)
{
    _filters.append({col, opValue});
    return *this;
}

namespace {
QString plain(const char *op, const QVariant &v)
{
    return QString::fromLatin1(op) + u'.' + filterText(v);
}
} // namespace

QueryBuilder &QueryBuilder::eq(const QString &col, const QVariant &v)
{
    // "eq.null" would compare with the text "null"; a missing value means IS NULL.
    return v.isNull() ? isNull(col) : filter(col, plain("eq", v));
}
QueryBuilder &QueryBuilder::neq(const QString &col, const QVariant &v)
{
    return v.isNull() ? notNull(col) : filter(col, plain("neq", v));
}
QueryBuilder &QueryBuilder::gt(const QString &col, const QVariant &v) { return filter(col, plain("gt", v)); }
QueryBuilder &QueryBuilder::gte(const QString &col, const QVariant &v) { return filter(col, plain("gte", v)); }
QueryBuilder &QueryBuilder::lt(const QString &col, const QVariant &v) { return filter(col, plain("lt", v)); }
QueryBuilder &QueryBuilder::lte(const QString &col, const QVariant &v) { return filter(col, plain("lte", v)); }
QueryBuilder &QueryBuilder::in(const QString &col, const QVariantList &values)
{
    return filter(col, u"in."_s + inList(values));
}
QueryBuilder &QueryBuilder::oneOf(const QString &col, const QVariantList &values)
{
    QVariantList given;
    for (const QVariant &v : values)
        if (!v.isNull())
            given.append(v);
    if (given.size() == values.size())
        return in(col, given);
    QString tree = u"("_s + col + u".is.null"_s;
    if (!given.isEmpty())
        tree += u","_s + col + u".in."_s + inList(given);
    return filter(u"or"_s, tree + u")"_s);
}
QueryBuilder &QueryBuilder::isNull(const QString &col) { return filter(col, u"is.null"_s); }
QueryBuilder &QueryBuilder::notNull(const QString &col) { return filter(col, u"not.is.null"_s); }
QueryBuilder &QueryBuilder::match(const QVariantMap &colValues)
{
    for (auto it = colValues.cbegin(); it != colValues.cend(); ++it)
        eq(it.key(), it.value());
    return *this;
}

QueryBuilder &QueryBuilder::order(const QString &col, std::optional<bool> ascending, std::optional<bool> nullsFirst)
{
    _order << orderTerm(col, ascending, nullsFirst);
    return *this;
}

QueryBuilder &QueryBuilder::limit(int n)
{
    _limit = n;
    return *this;
}

QueryBuilder &QueryBuilder::timeout(std::chrono::milliseconds t)
{
    _timeout = t;
    return *this;
}

QueryBuilder &QueryBuilder::primaryKey(const QStringList &columns)
{
    _primaryKey = columns;
    return *this;
}

QueryBuilder &QueryBuilder::insert(const QJsonValue &rowOrRows)
{
    _action = Action::Insert;
    _body = rowOrRows;
    return *this;
}

QueryBuilder &QueryBuilder::update(const QJsonObject &values)
{
    _action = Action::Update;
    _body = values;
    return *this;
}

QueryBuilder &QueryBuilder::upsert(const QJsonValue &rowOrRows, const QStringList &onConflict, bool ignoreDuplicates)
{
    _action = Action::Upsert;
    _body = rowOrRows;
    _onConflict = onConflict;
    _ignoreDuplicates = ignoreDuplicates;
    return *this;
}

QueryBuilder &QueryBuilder::remove()
{
    _action = Action::Delete;
    return *this;
}

RestRequest QueryBuilder::request(Shape shape, int offset, bool countExact, const QStringList &extraOrder) const
{
    RestRequest r;
    const bool read = _action == Action::Select;
    switch (_action) {
    case Action::Select: r.method = "GET"; break;
    case Action::Insert:
    case Action::Upsert: r.method = "POST"; break;
    case Action::Update: r.method = "PATCH"; break;
    case Action::Delete: r.method = "DELETE"; break;
    }

    QList<std::pair<QString, QString>> q;
    if (read || _select)
        q.append({u"select"_s, cleanColumns(_select.value_or(u"*"_s))});
    if ((_action == Action::Insert || _action == Action::Upsert) && _body.isArray())
        q.append({u"columns"_s, quotedColumns(unionOfKeys(_body.toArray()))});
    if (_action == Action::Upsert && !_onConflict.isEmpty())
        q.append({u"on_conflict"_s, _onConflict.join(u',')});
    for (const auto &f : _filters)
        q.append(f);
    QStringList order = _order;
    for (const QString &term : extraOrder)
        order << term;
    if (!order.isEmpty())
        q.append({u"order"_s, order.join(u',')});
    if (_limit)
        q.append({u"limit"_s, QString::number(std::max(0, *_limit - offset))});
    if (offset > 0)
        q.append({u"offset"_s, QString::number(offset)});

    const QUrl base = _backend ? _backend->restUrl() : QUrl(u"http://invalid/rest/v1"_s);
    QUrl tableUrl = base;
    tableUrl.setPath(base.path() + u'/' + _table);
    r.url = withQuery(tableUrl, q);

    const auto add = [&r](const QByteArray &name, const QByteArray &value) { r.headers.append({name, value}); };

    add("Accept", shape == Shape::Object ? QByteArray("application/vnd.pgrst.object+json")
                                          : QByteArray("application/json"));
    if (read) {
        add("Accept-Profile", "public");
    } else {
        add("Content-Profile", "public");
        add("Content-Type", "application/json");
    }
    QByteArrayList prefer;
    if (_action == Action::Upsert)
        prefer << (_ignoreDuplicates ? "resolution=ignore-duplicates" : "resolution=merge-duplicates");
    if (!read)
        prefer << (_select ? "return=representation" : "return=minimal");
    if (countExact)
        prefer << "count=exact";
    if (!prefer.isEmpty())
        add("Prefer", prefer.join(", "));

    if (_action == Action::Insert || _action == Action::Upsert || _action == Action::Update) {
        r.body = _body.isArray() ? QJsonDocument(_body.toArray()).toJson(QJsonDocument::Compact)
                                 : QJsonDocument(_body.toObject()).toJson(QJsonDocument::Compact);
    }
    return r;
}

namespace {

QCoro::Task<HttpAnswer> sendRest(QPointer<BackendConnection> backend, RestRequest r, std::chrono::milliseconds timeout,
                                 bool tolerateRange = false)
{
    if (!backend)
        throw BackendError(u"Klien backend sudah ditutup."_s);
    QNetworkRequest request(r.url);
    for (const auto &[k, v] : r.headers)
        request.setRawHeader(k, v);
    backend->applyRestHeaders(request);
    HttpAnswer answer = co_await sendHttp(backend->network(), request, r.method, r.body, timeout);
    if (answer.status >= 400 && !(tolerateRange && answer.status == 416))
        throw postgrestError(answer.status, answer.body);
    co_return answer;
}

QCoro::Task<QJsonArray> writeRows(QueryBuilder qb)
{
    const HttpAnswer a = co_await sendRest(qb.backend(), qb.request(), qb.timeoutValue());
    co_return rowsOf(a.body);
}

// Reads every row. One request answers most reads; only when the server capped the answer are the
// pages read again from the start under an order made total by the primary key, since offsets
// into an order with ties may skip or repeat rows between requests.
QCoro::Task<QJsonArray> readAllRows(QueryBuilder qb)
{
    const HttpAnswer first =
        co_await sendRest(qb.backend(), qb.request(QueryBuilder::Shape::Array, 0, true), qb.timeoutValue());
    QJsonArray rows = rowsOf(first.body);
    const std::optional<qint64> total = totalOfContentRange(first.header("Content-Range"));
    qint64 wanted = total.value_or(-1);
    if (qb.limitValue() && (wanted < 0 || *qb.limitValue() < wanted))
        wanted = *qb.limitValue();
    if (rows.isEmpty() || (wanted >= 0 && rows.size() >= wanted))
        co_return rows;

    QStringList tieBreak;
    for (const QString &col : qb.primaryKeyColumns())
        tieBreak << col + u".asc"_s;
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            QJsonArray all;
            while (true) {
                const HttpAnswer page = co_await sendRest(
                    qb.backend(), qb.request(QueryBuilder::Shape::Array, int(all.size()), false, tieBreak),
                    qb.timeoutValue(), true);
                const QJsonArray got = page.status == 416 ? QJsonArray() : rowsOf(page.body);
                for (const QJsonValue &v : got)
                    all.append(v);
                if (got.isEmpty() || (wanted >= 0 && all.size() >= wanted))
                    break;
            }
            co_return all;
        } catch (const PostgrestException &e) {
            // A table without the assumed key column: page under the caller's order alone.
            if (attempt > 0 || tieBreak.isEmpty() || e.status != 400)
                throw;
            qCWarning(lcRest) << "paging" << qb.table() << "without a tie-breaker:" << e.message;
            tieBreak.clear();
        }
    }
    co_return rows;
}

QCoro::Task<QJsonObject> singleRow(QueryBuilder qb)
{
    const HttpAnswer a = co_await sendRest(qb.backend(), qb.request(QueryBuilder::Shape::Object), qb.timeoutValue());
    co_return QJsonDocument::fromJson(a.body).object();
}

QCoro::Task<std::optional<QJsonObject>> maybeSingleRow(QueryBuilder qb)
{
    const HttpAnswer a = co_await sendRest(qb.backend(), qb.request(), qb.timeoutValue());
    co_return atMostOneRow(rowsOf(a.body));
}

} // namespace

QCoro::Task<QJsonArray> QueryBuilder::execute() const
{
    return _action == Action::Select ? readAllRows(*this) : writeRows(*this);
}

QCoro::Task<QJsonObject> QueryBuilder::single() const
{
    return singleRow(*this);
}

QCoro::Task<std::optional<QJsonObject>> QueryBuilder::maybeSingle() const
{
    return maybeSingleRow(*this);
}

QCoro::Task<QJsonValue> restRpc(QPointer<BackendConnection> backend, QString fn, QJsonObject args,
                                std::chrono::milliseconds timeout)
{
    if (!backend)
        throw BackendError(u"Klien backend sudah ditutup."_s);
    RestRequest r;
    r.method = "POST";
    QUrl url = backend->restUrl();
    url.setPath(url.path() + u"/rpc/"_s + fn);
    r.url = url;
    r.headers = {{"Accept", "application/json"},
                 {"Content-Profile", "public"},
                 {"Content-Type", "application/json"}};
    r.body = QJsonDocument(args).toJson(QJsonDocument::Compact);
    const HttpAnswer a = co_await sendRest(backend, r, timeout);
    co_return jsonValueOf(a.body);
}
