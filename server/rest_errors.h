#pragma once
// Error answers in PostgREST's shape, and how PostgreSQL errors map to HTTP statuses.
#include "http_types.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace lorenta {

struct PgError;

struct RestFailure
{
    int status = 400;
    QString code, message;
    std::optional<QString> details, hint;
    QList<QPair<QByteArray, QByteArray>> headers;
};

HttpResponse restErrorResponse(const RestFailure &failure);

// 42501 depends on whether the request ran as the anonymous role.
int httpStatusForSqlState(const QByteArray &sqlstate, bool anonymous);
RestFailure restFailureFromPg(const PgError &error, bool anonymous);

} // namespace lorenta
