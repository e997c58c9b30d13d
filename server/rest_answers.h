#pragma once
// Failures and answers of REST requests in PostgREST's shape: statuses, Content-Range, the
// single-object form.
#include "rest_catalog.h"
#include "rest_errors.h"
#include "rest_query.h"
#include "rest_request.h"
#include "rest_sql.h"

namespace lorenta::rest {

RestFailure failure(int status, const QString &code, const QString &message,
                    std::optional<QString> details = {}, std::optional<QString> hint = {});
RestFailure fromQueryError(const QueryError &e);
RestFailure invalidBody(const QString &message = u"Empty or invalid json"_qs);
RestFailure nulInBody(const QString &field);

bool wantsSingle(const HttpRequest &r);
QByteArray contentRange(qint64 offset, qint64 rows, std::optional<qint64> total);
// 416 for a page past the total, when the total was asked for.
std::optional<RestFailure> outOfRange(qint64 offset, const std::optional<qint64> &total);
HttpResponse notSingular(qint64 rows);
HttpResponse bodyResponse(int status, const Outcome &o, bool single);
void applyPreferences(HttpResponse &r, const Preferences &p);
// The answer to a read from its outcome: 416 past the total, 406 for one object of another count.
HttpResponse readAnswer(const Outcome &o, const ReadPage &page, bool single, const Preferences &prefer);

QString tableNotFound(const QString &schema, const QString &name);
RestFailure unknownBodyColumn(const TableInfo &t, const QString &column);

} // namespace lorenta::rest
