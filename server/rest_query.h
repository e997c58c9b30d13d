#pragma once
// The REST query-string grammar (select, filters, logic trees, order, limit/offset, columns,
// on_conflict) parsed into plain values. Pure functions: no catalogue, no SQL.
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace lorenta::rest {

struct QueryError
{
    QString code = QStringLiteral("PGRST100");
    QString message;
    QString details;
};

using QueryParams = std::vector<std::pair<QString, QString>>;

// '+' means space, then percent-decoding; pairs keep their order. Keys without '=' get an empty value.
QueryParams decodeQueryString(QByteArrayView raw);

// One step into a JSON value: ->key, ->>key, ->0 (an index, negative counting from the end).
struct JsonStep
{
    bool asText = false;  // ->> rather than ->
    bool index = false;   // key holds an integer
    QString key;
};
using JsonPath = std::vector<JsonStep>;

struct SelectField
{
    bool star = false;
    QString column;
    JsonPath path;        // empty: the column itself
    QString alias;        // empty: the column's own name, or the path's last key
    QString cast;         // empty: none
};

// The name an answer gives a field: its alias, else the last key of its path, else its column.
QString outputName(const SelectField &field);

struct Field
{
    QString column;
    JsonPath path;
};
// "col", "\"odd col\"", "col->a->>b", "col->0"; nullopt when it is none of these.
std::optional<Field> parseField(QStringView text);

enum class FilterOp { Eq, Neq, Gt, Gte, Lt, Lte, Like, Ilike, Match, Imatch, Is, In, IsDistinct, Cs, Cd, Ov };

struct Filter
{
    QString column;
    JsonPath path;
    bool negate = false;
    FilterOp op = FilterOp::Eq;
    QString value;                // the literal for plain operators; null/not_null/true/false/unknown for Is
    QStringList list;             // In
};

struct Condition
{
    enum class Kind { Leaf, And, Or };
    Kind kind = Kind::Leaf;
    bool negate = false;
    Filter leaf;
    std::vector<Condition> children;
};

struct OrderTerm
{
    QString column;
    JsonPath path;
    std::optional<bool> ascending;    // nullopt: no direction given
    std::optional<bool> nullsFirst;   // nullopt: PostgreSQL's default for the direction
};

struct ParsedQuery
{
    std::vector<SelectField> select;  // empty: select was absent
    std::vector<Condition> where;     // ANDed
    std::vector<OrderTerm> order;
    std::optional<qint64> limit;
    std::optional<qint64> offset;
    std::optional<QStringList> columns;
    std::optional<QStringList> onConflict;
    QueryParams other;                // with rpcArguments: the keys whose value names no operator
};

std::variant<std::vector<SelectField>, QueryError> parseSelect(const QString &text);
std::variant<Filter, QueryError> parseFilter(const QString &column, const QString &text);
// `text` is the parenthesised list of an or= / and= key: "(a.eq.1,b.gt.2)".
std::variant<Condition, QueryError> parseLogic(Condition::Kind kind, bool negate, const QString &text);
std::variant<std::vector<OrderTerm>, QueryError> parseOrder(const QString &text);
std::variant<QStringList, QueryError> parseColumnList(const QString &text);   // columns=, on_conflict=

// rpcArguments (a function called with GET): a key whose value starts with no operator is an
// argument, kept in `other`; the others are filters on the function's rows, as PostgREST has it.
std::variant<ParsedQuery, QueryError> parseQuery(const QueryParams &params, bool rpcArguments = false);

// A PostgreSQL array literal of text elements, every element quoted: {"a","b \"c\""}.
QString toArrayLiteral(const QStringList &items);

} // namespace lorenta::rest
