#pragma once
// Builds the SQL of REST writes: inserts (upserts among them), updates and deletes of a table or
// view, with the written rows as the answer when asked for.
#include "rest_answers.h"
#include "rest_request.h"
#include "rest_sql.h"

namespace lorenta::rest {

enum class WriteKind { Insert, Update, Delete };

struct WriteRequest
{
    WriteKind kind;
    QStringList columns;       // written: `columns=` when given, otherwise the keys of the rows
    QByteArray rowsText;       // an insert's rows, as a JSON array
    QByteArray rowText;        // an update's body, its own text
    const ParsedQuery &query;
    const Preferences &prefer;
    bool single = false;       // the answer is one object

    bool upsert() const { return kind == WriteKind::Insert && prefer.resolution.has_value(); }
};

struct WriteStatement
{
    QString sql;
    PgParams params;
    bool returnsRows;   // the outcome columns of outcomeSql; otherwise only the affected count
};

Built<WriteStatement> writeSql(const TableInfo &t, const WriteRequest &w, const CastTypes &casts);

} // namespace lorenta::rest
