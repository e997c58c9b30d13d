#pragma once
// A read's rows written as JSON by the server from the database's text answer, byte for byte as
// json_agg writes them (and so as PostgREST answers): the database then only reads the rows, which
// cost it about a third of building their JSON.
#include "pg.h"

#include <QStringView>

#include <optional>

namespace lorenta::rest {

// Whether a column of this type (as format_type names it) comes as text that is written here as
// JSON does; the others come as their to_json value. Dates are not among them: their text is
// JSON's only where DateStyle is ISO, which the connection tells.
bool writtenFromText(QStringView formatType);

// The rows as a JSON array, or the first alone (empty when none); nullopt when a column's type is
// neither one written from text nor json (the table changed since its columns were read).
std::optional<QByteArray> rowsAsJson(const PgResult &r, bool firstOnly, bool isoDates);

} // namespace lorenta::rest
