#pragma once
// Rows kept in order by one column and found by primary key, changed in place by the feed's
// changes; each change told as the steps it took.

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QStringList>

#include <optional>

struct PostgresChange;

// Which family a value sorts in: 0 number, 1 text, 2 anything else.
int orderFamily(const QJsonValue &v);

// A row as the list stores it (compact JSON text), and the row read back from that text.
QByteArray storedText(const QJsonObject &row);
QJsonObject storedRow(const QByteArray &text);
// One column of a stored row, read without the rest (undefined when the row has none): a list
// measuring thousands of cards reads their details alone.
QJsonValue storedValue(const QByteArray &text, QLatin1StringView column);

// A timestamp as PostgreSQL writes one without a zone ("2026-01-31T08:15:00.25") packed in one
// number whose order is the text's, and that text again; none for any other text. A log's order
// column holds thousands of them, each a heap block as a text.
std::optional<quint64> timestampCode(QStringView text);
QString timestampText(quint64 code);

// A primary key as one value: a single whole number (every serial key) as itself, any other as
// one text (idOf). Hashed without QHash's seed: the seeded string hash (SipHash on this build of
// Qt) took longer than the rest of keeping a read's rows, and these keys are the rows of the
// reader's own business, not input chosen to collide.
struct RowId
{
    QString text;   // null for a whole number
    qint64 number = 0;
    friend bool operator==(const RowId &a, const RowId &b) noexcept
    {
        return a.text.isNull() == b.text.isNull() && (a.text.isNull() ? a.number == b.number : a.text == b.text);
    }
    friend size_t qHash(const RowId &id, size_t seed) noexcept
    {
        return (id.text.isNull() ? qHash(id.number, 0) : qHash(QStringView(id.text), 0)) ^ seed;
    }
};

// One step a change made to an ordered list; row is the index at the moment of that step.
struct RowEdit
{
    enum class Kind { Insert, Remove, Replace };
    Kind kind = Kind::Insert;
    int row = 0;
    QJsonObject record;   // the row put in (Insert, Replace)
    QByteArray text = {};   // its stored text, shared with the list (null: not given)
};

// Rows in the order of one column by sortRows' rule (numbers and texts each in the direction,
// anything else after both), a row after the rows equal to it; without an order, as they came.
// A row is found by its primary key through an index and placed by binary search, so a change
// costs no sort and no scan of the list.
class OrderedRows
{
public:
    explicit OrderedRows(QStringList primaryKey = {}, std::optional<std::pair<QString, bool>> order = {},
                         std::optional<int> limit = {});

    // A read's answer; its order is kept where the rule sees equal rows.
    void reset(const QJsonArray &rows);
    // A later page of a read, after the rows held: true when it went at the end as it came; false
    // when the rule orders it otherwise, and every row was sorted again.
    bool append(const QJsonArray &rows);
    // The same for rows as the server wrote them, each a compact JSON object's text (pageRowTextsOf):
    // kept as they are, their keys read without parsing the rest of the row.
    void resetTexts(QList<QByteArray> texts);
    bool appendTexts(QList<QByteArray> texts);
    // The steps the change took, none when it changed nothing held.
    QList<RowEdit> apply(const PostgresChange &change);

    qsizetype size() const { return _rows.size(); }
    QJsonObject at(qsizetype i) const;   // the row, read back from its stored text
    QList<QJsonObject> rows() const;     // every row so read (tests, listeners of the whole list)
    // Each row's stored text: a copy shares the texts, so a list beside this one holds no second
    // copy of any row.
    const QList<QByteArray> &texts() const { return _rows; }

private:
    struct Key
    {
        int family = 2;   // 0 number, 1 text, 2 anything else
        bool packed = false;   // a text kept as its timestampCode, text null
        union {
            double number = 0;
            quint64 code;
        };
        QString text;
    };
    // A column by name, and in ASCII for reading it out of a stored text (null when not ASCII).
    struct Column
    {
        QString name;
        QByteArray ascii;
    };
    using Ids = QList<std::optional<RowId>>;
    Key _keyOf(const QJsonValue &v) const;
    Key _keyOf(const QJsonObject &row) const;
    Key _keyOfText(const QByteArray &text) const;
    std::optional<RowId> _idOfText(const QByteArray &text) const;
    // Rows with their order keys and primary keys, read once.
    struct Parts
    {
        QList<QByteArray> texts;
        QList<Key> keys;
        Ids ids;
    };
    Parts _partsOf(const QJsonArray &rows) const;
    Parts _partsOf(QList<QByteArray> texts) const;
    void _resetFrom(Parts parts);
    bool _appendFrom(Parts parts);
    bool _before(const Key &a, const Key &b) const;
    Key _keyAt(qsizetype i) const;   // read from the row's text
    int _lowerBound(const Key &k) const;
    int _upperBound(const Key &k) const;
    int _indexOf(const RowId &id) const;
    void _insert(const QJsonObject &row, QList<RowEdit> &edits);
    void _removeAt(int i, QList<RowEdit> &edits);

    QStringList _primaryKey;
    std::optional<std::pair<QString, bool>> _order;
    std::optional<int> _limit;
    QList<Column> _keyColumns;            // the primary key's
    std::optional<Column> _orderColumn;
    // Each row as compact JSON text: a few hundred bytes, where a parsed object takes about four
    // times that; the list reads a row back once, for its card. A row's order key is read from its
    // text when a change seeks its place (a few dozen rows), not kept beside it.
    QList<QByteArray> _rows;
    QHash<RowId, Key> _held;   // primary key of each held row and its order key
};
