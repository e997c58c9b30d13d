#include "backend/query_builder.h"

#include "backend/connection.h"
#include "backend/http.h"
#include "backend/keyset.h"
#include "backend/ordered_rows.h"
#include "backend/rest_json.h"
#include "backend/rest_url.h"

#include <QJsonDocument>
#include <QLoggingCategory>
#include <QPromise>
#include <QSet>
#include <QThreadPool>
#include <QCoro/QCoroFuture>

#include <deque>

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
    const QStringList order = page.order.value_or(_order) + page.extraOrder;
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

// The rows of a page without the columns added for paging.
QJsonArray stripped(QJsonArray got, const QStringList &added)
{
    if (added.isEmpty())
        return got;
    for (qsizetype i = 0; i < got.size(); ++i) {
        QJsonObject o = got.at(i).toObject();
        for (const QString &col : added)
            o.remove(col);
        got.replace(i, o);
    }
    return got;
}

// Where a read's pages go: its rows parsed, or each row's text as the server wrote it.
struct Pages
{
    QueryBuilder::PageSink rows;
    QueryBuilder::PageTextSink texts;

    // A page's text, without the columns added for paging; its row count.
    qsizetype body(const QByteArray &body, const QStringList &added) const
    {
        if (!texts || !added.isEmpty())
            return parsed(stripped(pageRowsOf(body), added));
        QList<QByteArray> got = pageRowTextsOf(body);
        const qsizetype count = got.size();
        texts(std::move(got));
        return count;
    }
    // A page parsed already.
    qsizetype parsed(const QJsonArray &got) const
    {
        if (!texts) {
            rows(got);
            return got.size();
        }
        QList<QByteArray> out;
        out.reserve(got.size());
        for (const QJsonValue &v : got)
            out.append(storedText(v.toObject()));
        texts(std::move(out));
        return got.size();
    }
};

// A page parsed on a pool thread, without the columns added for paging: the ranges of a read come
// side by side, and their parsing, the larger part of the client's work, then runs side by side too
// instead of on this thread.
QFuture<QJsonArray> parseAside(QByteArray body, QStringList added)
{
    auto promise = std::make_shared<QPromise<QJsonArray>>();
    QFuture<QJsonArray> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, body = std::move(body), added = std::move(added)] {
        try {
            promise->addResult(stripped(pageRowsOf(body), added));
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return future;
}

// Pages under the caller's order alone, by offset: for a table without the assumed key column,
// or a key value no filter can compare exactly. Ties may then shift between pages.
QCoro::Task<> readByOffset(QueryBuilder qb, qsizetype read, QStringList tieBreak, int pageSize, Pages pages)
{
    const std::optional<int> wanted = qb.limitValue();
    while (!wanted || read < *wanted) {
        const int limit = wanted ? std::min(pageSize, *wanted - int(read)) : pageSize;
        const HttpAnswer page = co_await sendRest(
            qb.backend(), qb.request(QueryBuilder::Shape::Array, {int(read), limit, tieBreak, {}, {}, {}}),
            qb.timeoutValue(), true);
        const qsizetype got = pages.body(page.status == 416 ? "[]"_ba : page.body, {});
        read += got;
        if (got < limit)
            break;
    }
}

// The last element of an outlined page as an object (empty when it is none).
QJsonObject lastRowOf(const QByteArray &body, const ArrayOutline &outline)
{
    return QJsonDocument::fromJson(body.sliced(outline.lastBegin, outline.lastEnd - outline.lastBegin)).object();
}

// The most ranges of a long read asked for side by side; the client opens a few connections to a
// host (six) and queues the rest, and each range is about a page.
constexpr int kMaxRanges = 16;
// The ranges asked for ahead of the one handed over, for a caller that takes the rows page by page:
// it takes a page in about the time the server answers one, so a few keep it busy, and fewer wait.
constexpr int kRangesAhead = 3;

// What the pages of one read share.
struct Paging
{
    QueryBuilder qb;
    QList<OrderKey> keys;
    QStringList tieBreak, added;
    std::optional<QString> select;
    int pageSize;
    bool parseAtOnce;   // the caller keeps every row anyway: parse each page as it comes
};

// A page of a range: its rows parsed on a pool thread as it came, or (for a caller that takes the
// rows page by page) its text, parsed when its turn comes. Pages parsed aside wait for their turn
// at four times their text's size, and each pool thread keeps a heap of its own that keeps the
// most it ever held.
struct RangePage
{
    QByteArray body;
    std::optional<QFuture<QJsonArray>> parsed;
    qsizetype count = 0;
};

// One range of a read cut on its first column, page by page until a page comes back short: after
// each page's last row by key, or by offset inside the range where a value is not exactly comparable.
QCoro::Task<QList<RangePage>> readRange(Paging p, QList<std::pair<QString, QString>> bound,
                                        QList<std::pair<QString, QString>> start)
{
    QList<RangePage> pages;
    int offset = 0;
    for (;;) {
        const HttpAnswer answer = co_await sendRest(
            p.qb.backend(), p.qb.request(QueryBuilder::Shape::Array, {offset, p.pageSize, p.tieBreak, bound + start, p.select, {}}),
            p.qb.timeoutValue());
        const std::optional<ArrayOutline> outline = outlineArray(answer.body);
        if (!outline)
            throw BackendError(u"Jawaban server tidak terbaca utuh."_s);
        const qsizetype count = outline->count;
        if (p.parseAtOnce)
            pages << RangePage{{}, parseAside(answer.body, p.added), count};
        else
            pages << RangePage{answer.body, {}, count};
        if (count != p.pageSize)
            co_return pages;   // short: the range is read (longer: a server that ignores the limit)
        const auto after = pageAfter(p.keys, lastRowOf(answer.body, *outline));
        if (!after) {
            offset += int(count);
            continue;
        }
        if (offset == 0 && after->filters == start)
            throw BackendError(u"Server mengabaikan filter halaman untuk "_s + p.qb.table() + u'.');
        start = after->filters;
        offset = 0;
    }
}

// The first value of the read's first order column under the exact reverse of its order, past
// the nulls when `nonNull`; null when that row has none, undefined when there is no row.
QCoro::Task<QJsonValue> firstReversed(QueryBuilder qb, OrderKey k, bool nonNull)
{
    QList<std::pair<QString, QString>> filters;
    if (nonNull)
        filters << std::pair{k.column, u"not.is.null"_s};
    const HttpAnswer answer = co_await sendRest(
        qb.backend(), qb.request(QueryBuilder::Shape::Array, {0, 1, {}, filters, k.column, QStringList{reversedTerm(k)}}),
        qb.timeoutValue());
    const std::optional<ArrayOutline> outline = outlineArray(answer.body);
    if (!outline)
        throw BackendError(u"Jawaban server tidak terbaca utuh."_s);
    co_return outline->count == 1 ? lastRowOf(answer.body, *outline).value(k.column) : QJsonValue(QJsonValue::Undefined);
}

// The far end of a read: its first order column's value at the end of its order (null when no
// row has one), and whether rows whose first column is null follow it.
struct FarEnd
{
    QJsonValue value;
    bool nulls = false;
};

// Where nulls sort last in the read they come first in its reverse: one row of the reverse
// gives the far end and says there are none, or, being null, that they are there; then the far
// end is asked for once more past them.
QCoro::Task<FarEnd> farEnd(QueryBuilder qb, OrderKey k)
{
    const QJsonValue v = co_await firstReversed(qb, k, false);
    if (!k.nullsFirst && v.isNull()) {
        const QJsonValue past = co_await firstReversed(qb, k, true);
        co_return FarEnd{past.isUndefined() ? QJsonValue() : past, true};
    }
    co_return FarEnd{v.isUndefined() ? QJsonValue() : v, false};
}

// Reads every row, a page of the server's row cap at a time, under the caller's order made total by
// the primary key. Each page after the first starts after the last row read (keyset paging), so
// the database reads each row once however long the read; no count is asked for. The next page is
// asked for as soon as a page's row count and last row are known, from a scan of its text; the page
// is parsed and handed to the sink while the server works on the next. Past a full first page, a
// first column of dates, timestamps or integers is cut into ranges of about a page, asked for all at
// once and handed over in order: one round trip after another cost each page its own. A caller that
// keeps every row (keepsEveryRow) has each page parsed aside as it comes; one that takes them page by
// page has each parsed on its turn, a few ranges asked for ahead.
QCoro::Task<> readAllRows(QueryBuilder qb, Pages pages, bool keepsEveryRow)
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

    HttpAnswer answer;
    bool withoutKey = false;
    try {
        answer = co_await sendRest(qb.backend(),
                                   qb.request(QueryBuilder::Shape::Array, {0, pageLimit(0), tieBreak, {}, select, {}}),
                                   qb.timeoutValue());
    } catch (const PostgrestException &e) {
        // A table without the assumed key column: page under the caller's order alone.
        if (tieBreak.isEmpty() || e.status != 400)
            throw;
        qCWarning(lcRest) << "paging" << qb.table() << "without a tie-breaker:" << e.message;
        withoutKey = true;
    }
    if (withoutKey) {
        co_await readByOffset(qb, 0, {}, pageSize, std::move(pages));
        co_return;
    }

    std::optional<KeysetPage> page;
    qsizetype read = 0;
    int limit = pageLimit(0);
    for (;;) {
        const std::optional<ArrayOutline> outline = outlineArray(answer.body);
        if (!outline)
            throw BackendError(u"Jawaban server tidak terbaca utuh."_s);
        const qsizetype count = outline->count;
        // Where the read goes on from: a key range (next), by offset (byOffset), or nowhere.
        bool more = false, byOffset = false;
        QJsonObject last;
        if (!keyed) {
            byOffset = count >= limit;
        } else if (count > limit) {
            // A server that ignores the limit has sent every row at once.
        } else if (count < limit) {
            // This segment ran out; the other part of the first column may follow.
            page = page ? nextSegment(keys, page->segment) : std::nullopt;
            more = page.has_value();
        } else {
            last = lastRowOf(answer.body, *outline);
            const auto after = pageAfter(keys, last);
            if (!after) {
                byOffset = true;
            } else {
                // The same range again would read the same page for ever.
                if (page && after->filters == page->filters)
                    throw BackendError(u"Server mengabaikan filter halaman untuk "_s + qb.table() + u'.');
                page = after;
                more = true;
            }
        }
        // After a full first page, the rest is read in ranges of the first column side by side, the
        // rows whose first column is null (where the far end found some) as one more. The page is
        // handed over while the far end of the order is asked for, before anything else is awaited.
        // A list that keeps the rows as text under an order of its own lays each page out as it
        // comes, the first the longest: the range right after that page (about the page's own span)
        // is asked for beside the far end, so the server reads it meanwhile, and the ranges after it
        // are cut once the far end is known.
        bool handed = false;
        using Filters = QList<std::pair<QString, QString>>;
        QList<std::pair<Filters, Filters>> cuts;   // each range's bound and start, in order
        std::optional<Paging> paging;
        std::deque<QCoro::Task<QList<RangePage>>> ranges;   // asked for, not yet handed over
        if (more && read == 0 && !wanted && page->segment == KeySegment::NonNull) {
            const OrderKey &k = keys.first();
            const QJsonValue first = QJsonDocument::fromJson(answer.body.sliced(
                outline->firstBegin, outline->firstEnd - outline->firstBegin)).object().value(k.column);
            // A page of one value tells nothing of how the rest spreads: it is read page by page.
            const bool spread = first != last.value(k.column);
            std::optional<QCoro::Task<FarEnd>> end;
            if (spread)
                end.emplace(farEnd(qb, k));
            const bool ahead = spread && pages.texts && !qb.orderTerms().isEmpty();
            const std::optional<LeadRange> lead = ahead ? leadRangeAfter(k, first, last.value(k.column)) : std::nullopt;
            if (spread)
                paging = Paging{qb, keys, tieBreak, added, select, pageSize, keepsEveryRow};
            if (lead)
                ranges.push_back(readRange(*paging, lead->bound, page->filters));
            pages.body(answer.body, added);
            handed = true;
            const FarEnd far = end ? co_await std::move(*end) : FarEnd{};
            if (lead) {
                // The rest from where the lead range ended: cut, or as one range open at its far end.
                const auto rest = rangesAfter(k, first, last.value(k.column), far.value, kMaxRanges - 1, lead->end);
                for (const Filters &bound : rest.value_or(QList<Filters>{lead->restFrom}))
                    cuts << std::pair{bound, Filters()};
            } else if (const auto cut = spread ? rangesAfter(k, first, last.value(k.column), far.value, kMaxRanges)
                                               : std::nullopt) {
                for (qsizetype i = 0; i < cut->size(); ++i)
                    cuts << std::pair{cut->at(i), i == 0 ? page->filters : Filters()};
            }
            if (lead || !cuts.isEmpty()) {
                if (const auto nulls = far.nulls ? nextSegment(keys, KeySegment::NonNull) : std::nullopt)
                    cuts << std::pair{Filters(), nulls->filters};
                more = false;   // the ranges hold every row after the page
            }
        }
        qsizetype asked = 0;
        const auto askAhead = [&] {
            for (; asked < cuts.size() && (keepsEveryRow || qsizetype(ranges.size()) < kRangesAhead); ++asked)
                ranges.push_back(readRange(*paging, cuts.at(asked).first, cuts.at(asked).second));
        };
        askAhead();
        const int nextLimit = pageLimit(read + count);
        std::optional<QCoro::Task<HttpAnswer>> next;
        if (more && nextLimit > 0)
            next.emplace(sendRest(qb.backend(),
                                  qb.request(QueryBuilder::Shape::Array,
                                             {0, nextLimit, tieBreak, page->filters, select, {}}),
                                  qb.timeoutValue()));
        // An error here leaves the requests in flight to finish on their own.
        if (!handed)
            pages.body(answer.body, added);
        read += count;
        while (!ranges.empty()) {
            QCoro::Task<QList<RangePage>> range = std::move(ranges.front());
            ranges.pop_front();
            const QList<RangePage> rangePages = co_await std::move(range);
            askAhead();
            for (const RangePage &rangePage : rangePages) {
                if (rangePage.count == 0)
                    continue;   // a range may hold no row: nothing to hand over
                if (rangePage.parsed)
                    read += pages.parsed(co_await *rangePage.parsed);
                else
                    read += pages.body(rangePage.body, added);
            }
        }
        if (byOffset) {
            if (nextLimit > 0)
                co_await readByOffset(qb, read, tieBreak, pageSize, std::move(pages));
            co_return;
        }
        if (!next)
            co_return;
        answer = co_await std::move(*next);
        limit = nextLimit;
    }
}

QCoro::Task<QJsonArray> collectRows(QueryBuilder qb)
{
    QJsonArray all;
    const auto keep = [&all](const QJsonArray &page) {
        if (all.isEmpty()) {
            all = page;
            return;
        }
        for (const QJsonValue &v : page)
            all.append(v);
    };
    co_await readAllRows(std::move(qb), Pages{keep, {}}, true);
    co_return all;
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
    return _action == Action::Select ? collectRows(*this) : writeRows(*this);
}

QCoro::Task<> QueryBuilder::forEachPage(PageSink sink) const
{
    if (_action != Action::Select)
        throw BackendError(u"Hanya pembacaan yang dibaca per halaman."_s);
    return readAllRows(*this, Pages{std::move(sink), {}}, false);
}

QCoro::Task<> QueryBuilder::forEachPageText(PageTextSink sink) const
{
    if (_action != Action::Select)
        throw BackendError(u"Hanya pembacaan yang dibaca per halaman."_s);
    return readAllRows(*this, Pages{{}, std::move(sink)}, false);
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
