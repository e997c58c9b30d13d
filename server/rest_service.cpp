/*
 * Answers /rest/v1 requests for the public schema's tables, views and functions. handle checks the
 * profile header and the caller's identity, then calls run, and catches database errors, dropping
 * the path's catalogue entry when one points to a changed schema. run first tries a table read
 * cached in _reads, then parses the query, checks casts and either hands rpc/ paths to
 * callFunction or builds and runs a read or a write. One pooled connection serves a request
 * throughout, and _catalog, _tokens and _reads are shared by all requests.
 */
#include "rest_service.h"

#include "json_nul.h"
#include "jwt.h"
#include "pg.h"
#include "read_cache.h"
#include "rest_answers.h"
#include "rest_errors.h"
#include "rest_query.h"
#include "rest_request.h"
#include "rest_rows.h"
#include "rest_sql.h"
#include "rest_write_sql.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QStringBuilder>

namespace lorenta {

using namespace rest;

namespace {

// A read whose rows the server writes as JSON; nullopt when a column came of a type it does not
// write from text (the table changed since the catalogue read it).
std::optional<HttpResponse> rowsAnswer(PgConnection &c, PgStatement setup, PgStatement read, const ReadPage &page,
                                       bool single, bool isoDates, const Preferences &prefer)
{
    // Across the shown calls the last argument is false only where the code later calls commit or
    // rollback itself; here it is true, so nothing is decided after the read.
    PgTransaction tx(c, true, std::move(setup), std::move(read), true);
    // nullopt here lets the caller drop the catalogue entry and build the read again.
    std::optional<QByteArray> rows = rowsAsJson(tx.result(), single, isoDates);
    if (!rows)
        return std::nullopt;
    Outcome o;
    // The count of rows the statement returned, not capped by single, so readAnswer can tell when
    // more than one came.
    o.rows = tx.result().rows();
    (single ? o.first : o.array) = std::move(*rows);
    return readAnswer(o, page, single, prefer);
}

// The request's own settings, ahead of its statement.
PgStatement setupStatement(const RequestIdentity &id, const HttpRequest &request, int timeoutMs, bool readOnly)
{
    // Role, claims, subject, method, path, timeout and read-only flag, in the order
    // settingsStatement takes them.
    return settingsStatement({id.role.toUtf8(), id.claimsJson, id.sub,
                              request.method, request.path.toUtf8(), timeoutMs, readOnly});
}

} // namespace

RestService::RestService(const ServerConfig &config, PgPool &pool) : _config(config), _pool(pool) {}

int RestService::statementTimeout(const QString &role) const
{
    // Only these two roles get a configured timeout; any other role gets 0.
    if (role == u"anon")
        return _config.anonStatementTimeoutMs;
    if (role == u"authenticated")
        return _config.authenticatedStatementTimeoutMs;
    return 0;
}

HttpResponse RestService::handle(const HttpRequest &request, const QString &path)
{
    const bool reading = request.method == "GET" || request.method == "HEAD";
    // Reads name the schema in Accept-Profile, writes in Content-Profile; no header or "public"
    // passes, any other name is a 406.
    const QByteArray profile = request.header(reading ? "accept-profile" : "content-profile");
    if (!profile.isEmpty() && profile != "public")
        return restErrorResponse(failure(406, u"PGRST106"_qs, u"Invalid schema: "_qs + QString::fromUtf8(profile),
                                         std::nullopt, u"Only the following schemas are exposed: public"_qs));
    // _tokens is handed on with the secret; a failed identity answers before any connection is
    // taken.
    auto identity = restIdentity(request, _config.jwtSecret, _tokens);
    if (auto *f = std::get_if<RestFailure>(&identity))
        return restErrorResponse(*f);
    const RequestIdentity &id = std::get<RequestIdentity>(identity);
    try {
        // Only PgException is caught here; the answer is built from the database's error.
        return run(request, path, id);
    } catch (const PgException &e) {
        // The schema changed under the cache: a table or column gone, a function replaced.
        if (e.error.sqlstate.startsWith("42") && e.error.sqlstate != "42501")
            _catalog.forget(path);
        // SQLSTATE class 42 covers missing tables, columns and functions, so the cached
        // description is dropped; 42501 (insufficient privilege) says nothing about the schema and
        // keeps it.
        return restErrorResponse(restFailureFromPg(e.error, id.role == u"anon"));
    }
}

HttpResponse RestService::run(const HttpRequest &request, const QString &path, const RequestIdentity &id)
{
    const QByteArray &method = request.method;
    const bool reading = method == "GET" || method == "HEAD";
    const bool isRpc = path.startsWith(u"rpc/");
    // Only a single segment ("items") or rpc/<name> is served; "" and "items/x" are 404.
    if (path.isEmpty() || (path.contains(u'/') && !isRpc))
        return restErrorResponse(failure(404, u"PGRST125"_qs, u"Invalid path specified in request URL"_qs));

    const Preferences prefer = parsePrefer(request.header("prefer"));
    const bool single = wantsSingle(request);
    std::optional<PgPool::Lease> lease;
    // A table read (without a count) asked before runs the statement built for it then.
    QByteArray readKey;
    // The fast path takes the connection early, and the rest of run reuses the same lease.
    if (reading && !isRpc && !prefer.count) {
        lease.emplace(_pool.acquire());
        PgConnection &c = **lease;
        if (const auto table = _catalog.table(c, path)) {
            const bool isoDates = c.isoDates();
            // The key takes the raw query, Range header, single and the connection's DateStyle, so
            // an ISO and a non-ISO connection never share an entry.
            readKey = ReadCache::key(path, request.rawQuery, request.header("range"), single, isoDates);
            if (std::optional<CachedRead> read = _reads.find(readKey, table.get())) {
                // A cached statement runs without parsing the query again; a nullopt answer means
                // a column's type changed.
                if (auto answer = rowsAnswer(c, setupStatement(id, request, statementTimeout(id.role), true),
                                             std::move(read->statement), read->page, single, isoDates, prefer))
                    return *answer;
                // After forgetting, the full path below reads the description again and builds a
                // new statement.
                _catalog.forget(path);   // described afresh below
            }
        }
    }

    // For function reads the second argument is true, and callFunction takes its arguments from
    // q.other.
    auto parsedQuery = parseQuery(decodeQueryString(request.rawQuery), isRpc && reading);
    if (auto *e = std::get_if<QueryError>(&parsedQuery))
        return restErrorResponse(fromQueryError(*e));
    const ParsedQuery &q = std::get<ParsedQuery>(parsedQuery);

    // Taken here only when the fast path did not already take one.
    if (!lease)
        lease.emplace(_pool.acquire());
    PgConnection &c = **lease;

    // Casts are checked against the catalogue; only the type it names is written into SQL.
    CastTypes casts;
    // Each distinct cast is looked up once; an unknown one fails before any SQL is built.
    for (const SelectField &f : q.select) {
        if (f.cast.isEmpty() || casts.contains(f.cast))
            continue;
        const auto type = _catalog.castType(c, f.cast);
        if (!type)
            return restErrorResponse(unknownCast(f.cast));
        casts.insert(f.cast, *type);
    }

    if (isRpc)
        return callFunction(request, path, id, q, prefer, single, casts, c);

    // ---------------------------------------------------------------- tables and views
    auto table = _catalog.table(c, path);
    if (!table)
        return restErrorResponse(failure(404, u"PGRST205"_qs, tableNotFound(_catalog.schema(), path)));

    // Builds with the cached description first; a column it does not know makes it read the table again.
    auto build = [&](auto &&make) -> std::invoke_result_t<decltype(make), const TableInfo &> {
        // One retry at most: a failure naming an unknown column (42703 or PGRST204) forces a fresh
        // description and builds again, and the fresh table replaces `table` so what is cached
        // later uses it. If the refresh finds nothing, the first failure stands.
        auto result = make(*table);
        if (const auto *f = std::get_if<RestFailure>(&result); f && (f->code == u"42703" || f->code == u"PGRST204")) {
            if (auto fresh = _catalog.table(c, path, true)) {
                table = fresh;
                return make(*table);
            }
        }
        return result;
    };

    if (reading) {
        const ReadPage page = requestedPage(q, request, _config.maxRows);
        // The connection's DateStyle decides whether dates can be written as JSON by the server.
        const JsonItems json{c.isoDates()};
        struct Statement { QString sql; PgParams params; };
        auto statement = [&](bool ownJson) {
            return build([&](const TableInfo &t) -> Built<Statement> {
                SqlParams params;
                // rowsSql asks for plain rows that rowsAnswer writes as JSON; readSql has the
                // database aggregate the JSON and can count.
                auto sql = ownJson ? rowsSql(t, qualifiedName(t), q, page, casts, params, json)
                                   : readSql(t, qualifiedName(t), q, page, single, prefer.count, casts, params);
                if (auto *f = std::get_if<RestFailure>(&sql))
                    return *f;
                return Statement{std::get<QString>(std::move(sql)), std::move(params.values)};
            });
        };
        // Built once and shared by both attempts below.
        const PgStatement setup = setupStatement(id, request, statementTimeout(id.role), true);
        // Without a count the rows come as they are and the server writes their JSON; a column
        // whose type changed since the catalogue read it makes the read go the database's way.
        if (!prefer.count) {
            auto rows = statement(true);
            if (auto *f = std::get_if<RestFailure>(&rows))
                return restErrorResponse(*f);
            Statement &st = std::get<Statement>(rows);
            PgStatement read{st.sql.toUtf8(), std::move(st.params)};
            // readKey is empty when the fast path was skipped or found no table, so nothing is
            // cached then.
            if (!readKey.isEmpty())
                _reads.keep(readKey, CachedRead{table, read, page});
            if (auto answer = rowsAnswer(c, setup, std::move(read), page, single, json.isoDates, prefer))
                return *answer;
            // The aggregated statement below is built with the table description already in hand.
            _catalog.forget(path);
        }
        auto aggregated = statement(false);
        if (auto *f = std::get_if<RestFailure>(&aggregated))
            return restErrorResponse(*f);
        Statement &st = std::get<Statement>(aggregated);
        PgTransaction tx(c, true, setup, {st.sql.toUtf8(), std::move(st.params)}, true);
        // Reached with a count, or when the server could not write a column from text.
        return readAnswer(readOutcome(tx.result()), page, single, prefer);
    }

    const bool isInsert = method == "POST";
    const bool isUpdate = method == "PATCH";
    const bool isDelete = method == "DELETE";
    if (!isInsert && !isUpdate && !isDelete)
        return restErrorResponse(failure(405, u"PGRST117"_qs, u"Unsupported HTTP method: "_qs + QString::fromLatin1(method)));

    std::optional<WriteBody> body;
    if (!isDelete) {
        // Arrays are accepted only for POST; PATCH takes a single object.
        auto parsed = parseWriteBody(request.body, isInsert);
        if (auto *f = std::get_if<RestFailure>(&parsed))
            return restErrorResponse(*f);
        body = std::get<WriteBody>(std::move(parsed));
    }

    // Columns written: `columns=` when given, otherwise the keys of the rows (which must agree).
    QStringList columns;
    if (body) {
        if (q.columns) {
            columns = *q.columns;
        } else if (!body->rows.isEmpty()) {
            // QJsonObject keeps its keys sorted, so {"a":1,"b":2} and {"b":3,"a":4} agree, while
            // {"a":1} and {"a":1,"b":2} fail.
            columns = body->rows.first().toObject().keys();
            for (const QJsonValue &row : std::as_const(body->rows)) {
                QStringList keys = row.toObject().keys();
                if (keys != columns)
                    return restErrorResponse(invalidBody(u"All object keys must match"_qs));
            }
        }
    }

    // An insert becomes an upsert only when Prefer named a resolution.
    const bool upsert = isInsert && prefer.resolution.has_value();
    const WriteRequest write{isInsert ? WriteKind::Insert : isUpdate ? WriteKind::Update : WriteKind::Delete, columns,
                             body ? body->arrayText : QByteArray(), request.body, q, prefer, single};
    // Built before the empty-body answers below, so an error in the request's filters or columns
    // still comes back for {} or [].
    auto statement = build([&](const TableInfo &t) { return writeSql(t, write, casts); });
    if (auto *f = std::get_if<RestFailure>(&statement))
        return restErrorResponse(*f);
    const WriteStatement &st = std::get<WriteStatement>(statement);

    // PATCH with {} changes nothing.
    if (isUpdate && columns.isEmpty()) {
        if (single)
            return notSingular(0);
        HttpResponse r = prefer.representation ? HttpResponse::json(200, "[]") : HttpResponse::empty(204);
        r.setHeader("Content-Range", "*/*");
        return r;
    }
    // body is set here, since only DELETE leaves it empty.
    if (isInsert && body->rows.isEmpty()) {
        HttpResponse r = prefer.representation ? HttpResponse::json(201, "[]") : HttpResponse::empty(201);
        r.setHeader("Content-Range", "*/*");
        return r;
    }

    // A single-object write leaves commit open so its row count can still undo it.
    PgTransaction tx(c, false, setupStatement(id, request, statementTimeout(id.role), false), {st.sql.toUtf8(), st.params}, !single);
    Outcome o;
    if (st.returnsRows)
        o = readOutcome(tx.result());
    else
        o.rows = tx.result().affected();
    if (single && o.rows != 1) {
        // E.g. a single-object PATCH that matched 3 rows is rolled back and changes nothing.
        tx.rollback();
        return notSingular(o.rows);
    }
    if (single)
        tx.commit();

    int status = isInsert ? 201 : (prefer.representation ? 200 : 204);
    // A merge upsert that inserted none but touched rows only updated them, so 201 becomes 200.
    if (upsert && *prefer.resolution == u"merge-duplicates" && o.inserted == 0 && o.rows > 0)
        status = 200;
    HttpResponse r = prefer.representation ? bodyResponse(status, o, single) : HttpResponse::empty(status);
    const std::optional<qint64> total = prefer.count ? std::optional<qint64>(o.rows) : std::nullopt;
    r.setHeader("Content-Range", isUpdate ? contentRange(0, o.rows, total)
                                          : (total ? "*/" + QByteArray::number(*total) : QByteArray("*/*")));
    applyPreferences(r, prefer);
    return r;
}

// rpc/<name>: the function the arguments name is called; its rows are read as a table's.
HttpResponse RestService::callFunction(const HttpRequest &request, const QString &path, const RequestIdentity &id,
                                       const ParsedQuery &q, const Preferences &prefer, bool single,
                                       const CastTypes &casts, PgConnection &c)
{
    const QByteArray &method = request.method;
    const bool reading = method == "GET" || method == "HEAD";
    // Drops the "rpc/" prefix.
    const QString name = path.mid(4);
    if (!reading && method != "POST")
        return restErrorResponse(failure(405, u"PGRST117"_qs, u"Unsupported HTTP method: "_qs + QString::fromLatin1(method)));
    QJsonObject args;
    QHash<QString, QString> textArgs;
    // GET and HEAD take arguments from the query's text; POST takes a JSON object, where a blank
    // body means no arguments and any non-object is rejected.
    if (reading) {
        for (const auto &[k, v] : q.other)
            textArgs.insert(k, v);
    } else if (!request.body.trimmed().isEmpty()) {
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(request.body, &error);
        if (error.error != QJsonParseError::NoError || !doc.isObject())
            return restErrorResponse(invalidBody());
        args = doc.object();
        if (const QString field = fieldWithNul(args); !field.isEmpty())
            return restErrorResponse(nulInBody(field));
    }
    const QStringList given = reading ? textArgs.keys() : args.keys();
    auto candidates = _catalog.functions(c, name);
    std::vector<const FunctionInfo *> matches;
    // A function matches when every argument without a default is given and every given name is
    // one of its arguments: f(a, b default) matches {a} and {a,b}, not {b} or {a,c}.
    auto match = [&] {
        matches.clear();
        for (const FunctionInfo &f : *candidates) {
            QSet<QString> names;
            bool ok = true;
            for (const FunctionArg &a : f.args) {
                names.insert(a.name);
                if (!a.hasDefault && !given.contains(a.name))
                    ok = false;
            }
            for (const QString &g : given)
                ok = ok && names.contains(g);
            if (ok)
                matches.push_back(&f);
        }
    };
    match();
    // Refreshed only when the name had candidates; a name the cache has none for is not read again
    // here.
    if (matches.empty() && !candidates->empty()) {   // an overload made since the cache was filled
        candidates = _catalog.functions(c, name, true);
        match();
    }
    // Sorted so the error's list of names does not depend on the order they came in.
    QStringList sortedGiven = given;
    sortedGiven.sort();
    if (matches.empty())
        return restErrorResponse(failure(
            404, u"PGRST202"_qs,
            u"Could not find the function public."_qs + name + u'(' + sortedGiven.join(u", "_qs) + u") in the schema cache"_qs,
            u"Searched for the function public."_qs + name + u" with parameters "_qs + sortedGiven.join(u", "_qs)
                + u", but no matches were found in the schema cache."_qs));
    // Two or more matches cannot be told apart and answer 300.
    if (matches.size() > 1)
        return restErrorResponse(failure(300, u"PGRST203"_qs,
                                         u"Could not choose the best candidate function between: public."_qs + name,
                                         std::nullopt, u"Try renaming the parameters or the function itself"_qs));
    const FunctionInfo &fn = *matches.front();
    SqlParams params;
    QStringList callArgs;
    // The body's own text, as for writes: numbers keep every digit.
    const QString body = reading || given.isEmpty() ? QString() : params.add(request.body);
    for (const FunctionArg &a : fn.args) {
        if (!given.contains(a.name))
            continue;
        QString expr;
        if (reading) {
            // Query text is bound as a parameter and cast to the argument's declared type.
            expr = params.add(textArgs.value(a.name).toUtf8()) + u"::"_qs + a.type;
        } else {
            const QString key = params.add(a.name.toUtf8());
            const QString field = body + u"::json -> "_qs + key;
            // json and jsonb keep the JSON value itself; an array type is filled only from a JSON
            // array ([] gives '{}', anything else null); other types take the field's text and
            // cast it.
            if (a.type == u"json" || a.type == u"jsonb")
                expr = u'(' + field + u")::"_qs + a.type;
            else if (a.type.endsWith(u"[]"))
                expr = u"(case when json_typeof("_qs + field + u") = 'array' then (select coalesce(array_agg(e), '{}') "
                       "from json_array_elements_text("_qs + field + u") e) end)::"_qs + a.type;
            else
                expr = u'(' + body + u"::json ->> "_qs + key + u")::"_qs + a.type;
        }
        // Named notation, so the order of arguments does not matter and omitted ones take their
        // defaults.
        callArgs << quoteIdent(a.name) + u" => "_qs + expr;
    }
    const QString call = quoteIdent(fn.schema) + u'.' + quoteIdent(fn.name) + u'(' + callArgs.join(u", "_qs) + u')';
    // 'v' in pg_proc marks a volatile function; only such a function called by POST runs
    // read-write.
    const bool readOnly = reading || fn.volatility != 'v';
    const PgStatement setup = setupStatement(id, request, statementTimeout(id.role), readOnly);
    if (fn.returnsVoid) {
        // The function's result is not read, and the answer has no body.
        PgTransaction tx(c, readOnly, setup, {(u"select "_qs + call).toUtf8(), params.values}, true);
        return HttpResponse::empty(204);
    }
    // The function's rows are read as a table's: select, filters, order and the page apply,
    // and the answer is capped at max rows as every read is.
    TableInfo rows;
    rows.schema = fn.schema;
    rows.name = fn.name;
    rows.columns = fn.output;
    // Only a function returning a single non-composite column gets its column named.
    const QString scalar = fn.returnsComposite || rows.columns.empty() ? QString() : rows.columns.front().name;
    // A scalar's one column is named here: left to PostgreSQL, an OUT parameter's name would win.
    const QString callAs = scalar.isEmpty() ? quoteIdent(fn.name) : quoteIdent(fn.name) + u'(' + quoteIdent(scalar) + u')';
    const ReadPage page = requestedPage(q, request, _config.maxRows);
    // A function not returning a set gives one row, read as one object.
    const bool firstRow = single || !fn.returnsSet;
    auto read = readSql(rows, u"pgrst_source "_qs + quoteIdent(fn.name), q, page, firstRow, prefer.count, casts,
                        params, scalar);
    if (auto *f = std::get_if<RestFailure>(&read))
        return restErrorResponse(*f);
    // Once, whatever reads it: a volatile function's work is done one time.
    const QString sql = u"with pgrst_source as (select * from "_qs + call + u" as "_qs + callAs + u") "_qs
                        + std::get<QString>(read);
    // Only a set asked for as one object decides between commit and rollback after the answer.
    const bool decideLater = fn.returnsSet && single;
    PgTransaction tx(c, readOnly, setup, {sql.toUtf8(), std::move(params.values)}, !decideLater);
    const Outcome o = readOutcome(tx.result());
    // An offset past the known total is an error; a transaction still open is rolled back first.
    if (const auto f = outOfRange(page.offset, o.total)) {
        if (decideLater)
            tx.rollback();
        return restErrorResponse(*f);
    }
    if (decideLater && o.rows != 1) {
        tx.rollback();
        return notSingular(o.rows);
    }
    if (decideLater)
        tx.commit();
    // E.g. a set with a total of 50 that returned 10 rows answers 206; non-set functions and
    // single objects always answer 200.
    const int status = fn.returnsSet && !single && o.total && o.rows < *o.total ? 206 : 200;
    HttpResponse r = fn.returnsSet ? bodyResponse(status, o, single)
                                   : HttpResponse::json(status, o.first.isEmpty() ? QByteArray("null") : o.first);
    r.setHeader("Content-Range", contentRange(page.offset, o.rows, o.total));
    if (prefer.count)
        r.setHeader("Preference-Applied", prefer.countApplied);
    return r;
}

} // namespace lorenta
