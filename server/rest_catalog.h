#pragma once
// What the REST layer knows of the exposed schema: tables, views, their columns and keys, and
// functions. Read from pg_catalog and cached; a name not found is looked up again next time, so
// objects created while the server runs are seen.
#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace lorenta {

class PgConnection;

struct ColumnInfo
{
    QString name;
    QString type;           // format_type()
    QString defaultExpr;    // pg_get_expr() of the default; empty when none
    bool generated = false;
    // Its text is what JSON writes (rest_rows.h): a read's rows may come as text. A date's only
    // where dates are written ISO.
    bool textIsJson = false;
    bool date = false;
};

struct TableInfo
{
    QString schema, name;
    QString qualified;      // "schema"."name", as SQL names it; empty when not yet known
    char kind = 'r';        // pg_class.relkind
    std::vector<ColumnInfo> columns;
    QStringList primaryKey;

    const ColumnInfo *column(const QString &columnName) const;
    bool isTable() const { return kind == 'r' || kind == 'p'; }
};

struct FunctionArg
{
    QString name;
    QString type;
    bool hasDefault = false;
};

struct FunctionInfo
{
    QString schema, name;
    std::vector<FunctionArg> args;
    // The columns of its rows: OUT or TABLE parameters, a composite type's attributes, or one
    // column named as the function for a scalar.
    std::vector<ColumnInfo> output;
    bool returnsSet = false;
    bool returnsVoid = false;
    bool returnsComposite = false;   // rows are objects; otherwise each row is a bare value
    char volatility = 'v';   // i, s, v
};

class Catalog final
{
public:
    explicit Catalog(QString schema = QStringLiteral("public")) : _schema(std::move(schema)) {}

    // nullopt: no such table or view. `refresh` re-reads a cached entry (after a column was not found).
    std::shared_ptr<const TableInfo> table(PgConnection &c, const QString &name, bool refresh = false);
    // The overloads of a function; none found is looked up again next time, as with `refresh`.
    std::shared_ptr<const std::vector<FunctionInfo>> functions(PgConnection &c, const QString &name,
                                                               bool refresh = false);
    // The type a select cast names, as a quoted qualified name ("pg_catalog"."int4"); nullopt when
    // the text names no type. Only what comes from here is written into SQL after "::".
    std::optional<QString> castType(PgConnection &c, const QString &cast);
    // `name` is a table's, or "rpc/<function>".
    void forget(const QString &name);
    const QString &schema() const { return _schema; }

private:
    const QString _schema;
    std::mutex _mutex;
    QHash<QString, std::shared_ptr<const TableInfo>> _tables;
    QHash<QString, std::shared_ptr<const std::vector<FunctionInfo>>> _functions;
    QHash<QString, QString> _castTypes;
};

} // namespace lorenta
