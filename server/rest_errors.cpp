/*
 * Turns failures into PostgREST-shaped JSON error answers and maps PostgreSQL errors onto them. A
 * PgError goes through restFailureFromPg, which picks the status with httpStatusForSqlState and
 * copies the message parts; restErrorResponse then turns any RestFailure into an HttpResponse.
 */
#include "rest_errors.h"

#include "pg.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace lorenta {

HttpResponse restErrorResponse(const RestFailure &f)
{
    // Absent details and hint are written as JSON null rather than left out, so every body carries
    // all four keys.
    QJsonObject body{{u"code"_qs, f.code}, {u"message"_qs, f.message},
                     {u"details"_qs, f.details ? QJsonValue(*f.details) : QJsonValue(QJsonValue::Null)},
                     {u"hint"_qs, f.hint ? QJsonValue(*f.hint) : QJsonValue(QJsonValue::Null)}};
    HttpResponse r = HttpResponse::json(f.status, QJsonDocument(body).toJson(QJsonDocument::Compact));
    for (const auto &h : f.headers)
        r.setHeader(h.first, h.second);
    // Codes copied from a PgError are SQLSTATEs such as 42501 and get no Proxy-Status header.
    if (f.code.startsWith(u"PGRST"))
        r.setHeader("Proxy-Status", "PostgREST; error=" + f.code.toUtf8());
    return r;
}

int httpStatusForSqlState(const QByteArray &s, bool anonymous)
{
    if (s == "23505" || s == "23503")
        return 409;
    if (s == "42501")
        return anonymous ? 401 : 403;
    if (s == "42P01" || s == "42883")
        return 404;
    if (s == "42P17")
        return 500;
    if (s == "P0001")
        return 400;
    if (s == "25006")
        return 405;
    // Prefix tests cover whole SQLSTATE classes: "08006" and "53300" both give 503.
    if (s.startsWith("08") || s.startsWith("53") || s == "57P01")
        return 503;
    if (s.startsWith("XX") || s.startsWith("58") || s == "57014")
        return 500;
    return 400;
}

RestFailure restFailureFromPg(const PgError &e, bool anonymous)
{
    RestFailure f;
    f.status = httpStatusForSqlState(e.sqlstate, anonymous);
    f.code = QString::fromLatin1(e.sqlstate);
    f.message = e.message;
    if (!e.detail.isEmpty())
        f.details = e.detail;
    if (!e.hint.isEmpty())
        f.hint = e.hint;
    if (f.status == 401)
        f.headers.append(qMakePair(QByteArray("WWW-Authenticate"), QByteArray("Bearer")));
    return f;
}

} // namespace lorenta
