#pragma once
// The parts of a REST request beside its query string: Prefer, Range and a write's body.
#include "http_types.h"
#include "rest_errors.h"
#include "rest_query.h"
#include "rest_sql.h"

#include <QJsonArray>
#include <variant>

namespace lorenta::rest {

struct Preferences
{
    bool representation = false;
    std::optional<QString> resolution;   // merge-duplicates | ignore-duplicates
    bool missingDefault = false;
    bool count = false;
    QByteArray countApplied;   // the count preference as given, echoed by function calls
    QList<QByteArray> applied;
};

Preferences parsePrefer(const QByteArray &header);

// The rows a read asks for: offset and limit, narrowed by a Range header, at most max rows.
ReadPage requestedPage(const ParsedQuery &q, const HttpRequest &request, qint64 maxRows);

// Rows of a write body: an object or an array of objects, as parsed JSON plus the raw array text.
struct WriteBody
{
    QJsonArray rows;
    QByteArray arrayText;
};

std::variant<WriteBody, RestFailure> parseWriteBody(const QByteArray &body, bool allowArray);

} // namespace lorenta::rest
