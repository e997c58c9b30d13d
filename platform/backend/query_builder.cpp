#include "backend/query_builder.h"

#include "backend/connection.h"
#include "backend/http.h"
#include "backend/keyset.h"
#include "backend/rest_json.h"
#include "backend/rest_url.h"

#include <QJsonDocument>
#include <QLoggingCategory>
#include <QSet>

#include <exception>
#include <memory>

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

RestRequest QueryBuilder::request(Shape shape, const Page &page) const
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
        q.append({u"select"_s, cleanColumns(page.select.value_or(_select.value_or(u"*"_s)))});
    if ((_action == Action::Insert || _action == Action::Upsert) && _body.isArray())
        q.append({u"columns"_s, quotedColumns(unionOfKeys(_body.toArray()))});
    if (_action == Action::Upsert && !_onConflict.isEmpty())
        q.append({u"on_conflict"_s, _onConflict.join(u',')});
    for (const auto &f : _filters)
        q.append(f);
    for (const auto &f : page.extraFilters)
        q.append(f);
    const QStringList order = _order + page.extraOrder;
    if (!order.isEmpty())
        q.append({u"order"_s, order.join(u',')});
    if (page.limit)
        q.append({u"limit"_s, QString::number(*page.limit)});
    else if (_limit)
        q.append({u"limit"_s, QString::number(std::max(0, *_limit - page.offset))});
    if (page.offset > 0)
        q.append({u"offset"_s, QString::number(page.offset)});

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

void appendStripped(QJsonArray &all, const QJsonArray &got, const QStringList &added)
{
    for (const QJsonValue &v : got) {
        if (added.isEmpty()) {
            all.append(v);
            continue;
        }
        QJsonObject o = v.toObject();
        for (const QString &col : added)
            o.remove(col);
        all.append(o);
    }
}

// Where a read's pages go: gathered into one answer, or handed to the caller one at a time.
struct PageSink
{
    RowPageHandler each;
    QJsonArray all;
    qsizetype count = 0;
    bool stopped = false;   // the caller wants no more pages

    void add(const QJsonArray &got, const QStringList &added)
    {
        count += got.size();
        if (!each) {
            appendStripped(all, got, added);
            return;
        }
        if (got.isEmpty() && count > 0)
            return;   // a segment that ran out at once: nothing to tell
        QJsonArray page;
        if (added.isEmpty())
            page = got;
        else
            appendStripped(page, got, added);
        stopped = !each(page);
    }
};
using Sink = std::shared_ptr<PageSink>;

// Pages under the caller's order alone, by offset: for a table without the assumed key column,
// or a key value no filter can compare exactly. Ties may then shift between pages.
QCoro::Task<> readByOffset(QueryBuilder qb, Sink sink, QStringList tieBreak, int pageSize)
{
    const std::optional<int> wanted = qb.limitValue();
    while (!sink->stopped && (!wanted || sink->count < *wanted)) {
        const int limit = wanted ? std::min(pageSize, *wanted - int(sink->count)) : pageSize;
        const HttpAnswer page = co_await sendRest(
            qb.backend(), qb.request(QueryBuilder::Shape::Array, {int(sink->count), limit, tieBreak, {}, {}}),
            qb.timeoutValue(), true);
        const QJsonArray got = page.status == 416 ? QJsonArray() : rowsOf(page.body);
        sink->add(got, {});
        if (got.size() < limit)
            break;
    }
}

// How many rows a JSON array of objects holds and its last row, from one pass over the bytes that
// parses the last row alone; nullopt for anything else, which the caller then parses whole.
std::optional<std::pair<qsizetype, QJsonObject>> countAndLast(const QByteArray &body)
{
    const char *c = body.constData();
    const qsizetype n = body.size();
    qsizetype i = 0;
    const auto space = [](char ch) { return ch == ' ' || ch == '\n' || ch == '\r' || ch == '\t'; };
    while (i < n && space(c[i]))
        ++i;
    if (i == n || c[i] != '[')
        return std::nullopt;
    int depth = 0;
    bool inString = false;
    qsizetype count = 0, lastStart = -1, lastEnd = -1, close = -1;
    for (; i < n && close < 0; ++i) {
        const char ch = c[i];
        if (inString) {
            if (ch == '\\')
                ++i;
            else if (ch == '"')
                inString = false;
            continue;
        }
        switch (ch) {
        case '"':
            if (depth == 1)
                return std::nullopt;   // a text among the rows
            inString = true;
            break;
        case '{':
        case '[':
            if (depth == 1) {
                if (ch == '[')
                    return std::nullopt;
                ++count;
                lastStart = i;
            }
            ++depth;
            break;
        case '}':
        case ']':
            --depth;
            if (depth == 1)
                lastEnd = i + 1;
            else if (depth == 0)
                close = i;
            else if (depth < 0)
                return std::nullopt;
            break;
        default:
            if (depth == 1 && ch != ',' && !space(ch))
                return std::nullopt;   // a number, true, false or null among the rows
            break;
        }
    }
    if (close < 0)
        return std::nullopt;
    for (i = close + 1; i < n; ++i)
        if (!space(c[i]))
            return std::nullopt;
    if (count == 0)
        return std::pair{qsizetype(0), QJsonObject()};
    QJsonParseError error{};
    const QJsonDocument last = QJsonDocument::fromJson(body.mid(lastStart, lastEnd - lastStart), &error);
    if (error.error != QJsonParseError::NoError || !last.isObject())
        return std::nullopt;
    return std::pair{count, last.object()};
}

// Reads every row, a page of the server's row cap at a time, under the caller's order made total by
// the primary key. Each page after the first starts after the last row read (keyset paging), so
// the database reads each row once however long the read; no count is asked for. The request for
// the next page goes out before this one is parsed, so the server works while the client parses.
QCoro::Task<> readPages(QueryBuilder qb, Sink sink)
{
    const int pageSize = qb.backend() ? std::max(1, qb.backend()->options().maxRows) : 1000;
    const std::optional<int> wanted = qb.limitValue();
    const auto pageLimit = [&](qsizetype read) {
        return wanted ? std::max(0, std::min(pageSize, *wanted - int(read))) : pageSize;
    };

    QList<OrderKey> keys;
    bool keyed = !qb.primaryKeyColumns().isEmpty();
    for (const QString &term : qb.orderTerms()) {
        const auto k = parseOrderTerm(term);
        keyed = keyed && k.has_value();
        if (k)
            keys << *k;
    }
    QStringList tieBreak, keyColumns;
    for (const OrderKey &k : keys)
        keyColumns << k.column;
    for (const QString &col : qb.primaryKeyColumns()) {
        if (keyColumns.contains(col))
            continue;
        keys << OrderKey{col, true, false, true};
        keyColumns << col;
        tieBreak << col + u".asc"_s;
    }
    const auto columns = withKeyColumns(qb.selectValue().value_or(u"*"_s), keyColumns);
    keyed = keyed && columns.has_value();
    const std::optional<QString> select = columns ? std::optional(columns->select) : std::nullopt;
    const QStringList added = columns ? columns->added : QStringList();

    QByteArray body;
    bool withoutKey = false;
    try {
        const HttpAnswer first = co_await sendRest(
            qb.backend(), qb.request(QueryBuilder::Shape::Array, {0, pageLimit(0), tieBreak, {}, select}),
            qb.timeoutValue());
        body = first.body;
    } catch (const PostgrestException &e) {
        // A table without the assumed key column: page under the caller's order alone.
        if (tieBreak.isEmpty() || e.status != 400)
            throw;
        qCWarning(lcRest) << "paging" << qb.table() << "without a tie-breaker:" << e.message;
        withoutKey = true;
    }
    if (withoutKey) {
        co_await readByOffset(qb, sink, {}, pageSize);
        co_return;
    }

    std::optional<KeysetPage> page;
    int limit = pageLimit(0);   // of the request that `body` answers
    while (true) {
        std::optional<QJsonArray> parsed;
        auto tail = countAndLast(body);
        if (!tail) {
            parsed = rowsOf(body);
            tail = std::pair{parsed->size(), parsed->isEmpty() ? QJsonObject() : parsed->last().toObject()};
        }
        const qsizetype got = tail->first;
        enum class Then { Done, NextPage, ByOffset } then = Then::Done;
        if (!keyed) {
            then = got < limit ? Then::Done : Then::ByOffset;
        } else if (got > limit) {
            then = Then::Done;   // a server that ignores the limit has sent every row at once
        } else if (got < limit) {
            // This segment ran out; the other part of the first column may follow.
            page = page ? nextSegment(keys, page->segment) : std::nullopt;
            then = page ? Then::NextPage : Then::Done;
        } else if (const auto after = pageAfter(keys, tail->second); !after) {
            then = Then::ByOffset;
        } else {
            // The same range again would read the same page for ever.
            if (page && after->filters == page->filters)
                throw BackendError(u"Server mengabaikan filter halaman untuk "_s + qb.table() + u'.');
            page = after;
            then = Then::NextPage;
        }
        if (then == Then::NextPage) {
            limit = pageLimit(sink->count + got);
            if (limit == 0)
                then = Then::Done;
        }
        std::optional<QCoro::Task<HttpAnswer>> next;
        if (then == Then::NextPage)
            next = sendRest(qb.backend(), qb.request(QueryBuilder::Shape::Array, {0, limit, tieBreak, page->filters, select}),
                            qb.timeoutValue());
        std::exception_ptr failure;
        try {
            sink->add(parsed ? *parsed : rowsOf(body), added);
        } catch (...) {
            failure = std::current_exception();
        }
        body = {};
        if (next) {
            if (failure || sink->stopped) {
                try {
                    co_await *next;   // the request in flight ends before its coroutine goes
                } catch (const std::exception &) {
                }
            } else {
                body = (co_await *next).body;
                continue;
            }
        }
        if (failure)
            std::rethrow_exception(failure);
        if (then == Then::ByOffset && !sink->stopped)
            co_await readByOffset(qb, sink, tieBreak, pageSize);
        co_return;
    }
}

QCoro::Task<QJsonArray> readAllRows(QueryBuilder qb)
{
    auto sink = std::make_shared<PageSink>();
    co_await readPages(std::move(qb), sink);
    co_return std::move(sink->all);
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

QCoro::Task<> readRowPages(QueryBuilder qb, RowPageHandler page)
{
    auto sink = std::make_shared<PageSink>();
    sink->each = std::move(page);
    co_await readPages(std::move(qb), std::move(sink));
}

QCoro::Task<QJsonObject> QueryBuilder::single() const
{
    return singleRow(*this);
}

QCoro::Task<std::optional<QJsonObject>> QueryBuilder::maybeSingle() const
{
    return maybeSingleRow(*this);
}

namespace {

// One call of a function: POST rpc/fn with the arguments as the body, `offset` rows skipped.
RestRequest rpcRequest(const BackendConnection &backend, const QString &fn, const QJsonObject &args, qsizetype offset,
                       bool countExact)
{
    RestRequest r;
    r.method = "POST";
    QUrl url = backend.restUrl();
    url.setPath(url.path() + u"/rpc/"_s + fn);
    if (offset > 0)
        url.setQuery(u"offset="_s + QString::number(offset));
    r.url = url;
    r.headers = {{"Accept", "application/json"},
                 {"Content-Profile", "public"},
                 {"Content-Type", "application/json"}};
    if (countExact)
        r.headers.append(std::pair<QByteArray, QByteArray>("Prefer", "count=exact"));
    r.body = QJsonDocument(args).toJson(QJsonDocument::Compact);
    return r;
}

// The rows of a set-returning function after its first, capped answer: the same call again,
// offset by what came, until the count is reached or a page comes back empty. The pages follow
// the function's own order, so a function read this way orders its rows totally.
QCoro::Task<QJsonArray> remainingRpcRows(QPointer<BackendConnection> backend, QString fn, QJsonObject args,
                                         std::chrono::milliseconds timeout, QJsonArray rows, qint64 total)
{
    while (rows.size() < total) {
        if (!backend)
            throw BackendError(u"Klien backend sudah ditutup."_s);
        const HttpAnswer page = co_await sendRest(backend, rpcRequest(*backend, fn, args, rows.size(), false), timeout, true);
        const QJsonArray got = page.status == 416 ? QJsonArray() : rowsOf(page.body);
        if (got.isEmpty())
            break;
        for (const QJsonValue &v : got)
            rows.append(v);
    }
    co_return rows;
}

} // namespace

// A function's answer as it comes: a scalar, an object, or the rows of a set. A hosted project
// caps a set at its max rows as it caps a list read; the count asked for says whether rows are
// missing, and then the rest is read page by page.
QCoro::Task<QJsonValue> restRpc(QPointer<BackendConnection> backend, QString fn, QJsonObject args,
                                std::chrono::milliseconds timeout)
{
    if (!backend)
        throw BackendError(u"Klien backend sudah ditutup."_s);
    const HttpAnswer a = co_await sendRest(backend, rpcRequest(*backend, fn, args, 0, true), timeout);
    const QJsonValue value = jsonValueOf(a.body);
    const std::optional<qint64> total = totalOfContentRange(a.header("Content-Range"));
    if (!value.isArray() || !total || value.toArray().isEmpty() || value.toArray().size() >= *total)
        co_return value;
    co_return co_await remainingRpcRows(backend, fn, args, timeout, value.toArray(), *total);
}
