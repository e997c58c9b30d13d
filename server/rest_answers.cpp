/*
 * Builds the failures and responses of REST requests: error records with a status, code, message
 * and optional details and hint, and the headers and statuses of a read's answer. readAnswer ties
 * the others together. It checks the range first, then the single-object count, and only then
 * builds the body with its Content-Range and Preference-Applied headers.
 */
#include "rest_answers.h"

#include <charconv>

namespace lorenta::rest {

namespace {

constexpr char kSingleType[] = "application/vnd.pgrst.object+json";

} // namespace

RestFailure failure(int status, const QString &code, const QString &message,
                    std::optional<QString> details, std::optional<QString> hint)
{
    RestFailure f;
    f.status = status;
    f.code = code;
    f.message = message;
    f.details = std::move(details);
    f.hint = std::move(hint);
    return f;
}

RestFailure fromQueryError(const QueryError &e)
{
    // Every query error is answered with 400; empty details are left out rather than sent as an
    // empty string.
    return failure(400, e.code, e.message, e.details.isEmpty() ? std::nullopt : std::optional(e.details));
}

RestFailure invalidBody(const QString &message)
{
    return failure(400, u"PGRST102"_qs, message);
}

RestFailure nulInBody(const QString &field)
{
    return failure(400, u"PGRST102"_qs, u"U+0000 is not allowed in JSON text"_qs, u"found in "_qs + field);
}

bool wantsSingle(const HttpRequest &r)
{
    // This is a substring test, so the type followed by parameters in Accept also asks for one
    // object.
    return r.header("accept").contains(kSingleType);
}

QByteArray contentRange(qint64 offset, qint64 rows, std::optional<qint64> total)
{
    // Two qint64 values of at most 20 characters each, plus three separators, fit in 64 bytes.
    char text[64];
    char *end = text;
    auto number = [&](qint64 n) { end = std::to_chars(end, text + sizeof text, n).ptr; };
    if (rows <= 0) {
        *end++ = '*';
    } else {
        number(offset);
        *end++ = '-';
        number(offset + rows - 1);
    }
    *end++ = '/';
    if (total)
        number(*total);
    else
        *end++ = '*';
    return QByteArray(text, end - text);
}

// 416 for a page past the total, when the total was asked for.
std::optional<RestFailure> outOfRange(qint64 offset, const std::optional<qint64> &total)
{
    // An offset equal to the total is allowed and yields an empty page; a total of 5 with offset 6
    // gives 416.
    if (!total || offset <= 0 || offset <= *total)
        return std::nullopt;
    RestFailure f;
    f.status = 416;
    f.code = u"PGRST103"_qs;
    f.message = u"Requested range not satisfiable"_qs;
    f.details = u"An offset of "_qs + QString::number(offset) + u" was requested, but there are only "_qs
                + QString::number(*total) + u" rows."_qs;
    return f;
}

HttpResponse notSingular(qint64 rows)
{
    return restErrorResponse(failure(406, u"PGRST116"_qs, u"Cannot coerce the result to a single JSON object"_qs,
                                     u"The result contains "_qs + QString::number(rows) + u" rows"_qs));
}

HttpResponse bodyResponse(int status, const Outcome &o, bool single)
{
    HttpResponse r = HttpResponse::json(status, single ? o.first : o.array);
    // The single form sends only the first row and replaces the JSON content type with PostgREST's
    // object type.
    if (single)
        r.setHeader("Content-Type", QByteArray(kSingleType) + "; charset=utf-8");
    return r;
}

void applyPreferences(HttpResponse &r, const Preferences &p)
{
    if (!p.applied.isEmpty())
        r.setHeader("Preference-Applied", p.applied.join(", "));
}

// The answer to a read from its outcome: 416 past the total, 406 for one object of another count.
HttpResponse readAnswer(const Outcome &o, const ReadPage &page, bool single, const Preferences &prefer)
{
    if (const auto f = outOfRange(page.offset, o.total))
        return restErrorResponse(*f);
    if (single && o.rows != 1)
        return notSingular(o.rows);
    // The answer is partial only when a total was counted and fewer rows came back: 10 rows of 42
    // give 206. A single object, which reaches here only with one row, always gets 200.
    const int status = o.total && o.rows < *o.total && !single ? 206 : 200;
    HttpResponse r = bodyResponse(status, o, single);
    r.setHeader("Content-Range", contentRange(page.offset, o.rows, o.total));
    applyPreferences(r, prefer);
    return r;
}

QString tableNotFound(const QString &schema, const QString &name)
{
    return u"Could not find the table '"_qs + schema + u'.' + name + u"' in the schema cache"_qs;
}

RestFailure unknownBodyColumn(const TableInfo &t, const QString &column)
{
    return failure(400, u"PGRST204"_qs,
                   u"Could not find the '"_qs + column + u"' column of '"_qs + t.name + u"' in the schema cache"_qs);
}

} // namespace lorenta::rest
