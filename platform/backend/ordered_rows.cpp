/*
 * Keeps a read's rows as compact JSON texts sorted by one column, with each row's primary key and
 * order key in _held, so a change can find its row by key and its place by binary search. Reads
 * come in through reset or append (and their text forms), which first turn rows into Parts: text,
 * order key and id. They then either go at the end as they are, or are rebuilt through _resetFrom,
 * which drops repeated ids, sorts stably and trims to the limit. apply turns each insert, update
 * or delete into RowEdit steps. Order keys are reread from the texts when needed, with storedValue
 * pulling out one column without a full parse.
 */
#include "backend/ordered_rows.h"

#include "backend/front_room.h"
#include "backend/realtime.h"

#include <QJsonDocument>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <ranges>

using namespace Qt::Literals::StringLiterals;

// Numbers before texts before anything else; within numbers and texts by value. The order
// between the families is arbitrary but fixed, so the comparison stays a strict weak order.
int orderFamily(const QJsonValue &v)
{
    // Booleans, null, arrays, objects and missing values all fall into family 2, which _before
    // treats as equal to one another.
    return v.isDouble() ? 0 : v.isString() ? 1 : 2;
}

namespace {
// The fields of "YYYY-MM-DDTHH:MM:SS" with their places and widths in the code, most significant
// first, so that the code's order is the text's; each field's bound keeps it in its bits.
struct TimeField
{
    // at is the field's first character and digits its width; max keeps the value inside bits,
    // which for the year the four digits already do. The six fields take 40 bits, leaving room for
    // the fraction's 21 within 64.
    int at, digits, bits, max;
};
constexpr TimeField timeFields[] = {{0, 4, 14, 9999}, {5, 2, 4, 15}, {8, 2, 5, 31},
                                    {11, 2, 5, 31}, {14, 2, 6, 63}, {17, 2, 6, 63}};
constexpr int fractionDigits = 6;
constexpr int fractionBits = 21;   // 11^6 < 2^21
} // namespace

// The fraction's digits as base-11 places, 0 past its end: a shorter fraction sorts first, as a
// text that ends does, and ".5" and ".50" stay apart.
std::optional<quint64> timestampCode(QStringView text)
{
    // Accepts 19 characters (no fraction) or 21 to 26 (a point and one to six digits); 20, a point
    // with no digits, is refused.
    if (text.size() != 19 && (text.size() < 21 || text.size() > 20 + fractionDigits))
        return std::nullopt;
    const auto digit = [&](qsizetype i) { return text.at(i) >= u'0' && text.at(i) <= u'9'; };
    if (text.at(4) != u'-' || text.at(7) != u'-' || text.at(10) != u'T' || text.at(13) != u':'
        || text.at(16) != u':' || (text.size() > 19 && text.at(19) != u'.'))
        return std::nullopt;
    // Each field is shifted in below the ones before it, so the year sits highest and the integer
    // order matches the text's.
    quint64 code = 0;
    for (const TimeField &f : timeFields) {
        int value = 0;
        for (int i = f.at; i < f.at + f.digits; ++i) {
            if (!digit(i))
                return std::nullopt;
            value = value * 10 + (text.at(i).unicode() - u'0');
        }
        // The bound is the field's bit room rather than a calendar range, so the value still packs
        // and comes back through timestampText unchanged.
        if (value > f.max)
            return std::nullopt;
        code = (code << f.bits) | quint64(value);
    }
    quint64 fraction = 0;
    // Every fraction takes six places whether written or not, and a written digit d becomes d+1 so
    // that 0 marks an absent one. Traced: ".5" gives 6·11^5 and ".50" gives 6·11^5 + 1·11^4, so .5
    // sorts first.
    for (int i = 0; i < fractionDigits; ++i) {
        const qsizetype at = 20 + i;
        if (at < text.size() && !digit(at))
            return std::nullopt;
        fraction = fraction * 11 + (at < text.size() ? quint64(text.at(at).unicode() - u'0' + 1) : 0);
    }
    return (code << fractionBits) | fraction;
}

QString timestampText(quint64 code)
{
    QString fraction;
    // The low 21 bits are the fraction. Read from the lowest place, absent places are zero and add
    // nothing, and each written digit is prepended, so the digits come out in their written order.
    quint64 places = code & ((quint64(1) << fractionBits) - 1);
    for (int i = 0; i < fractionDigits; ++i, places /= 11)
        if (const quint64 place = places % 11)
            fraction.prepend(QChar(u'0' + int(place) - 1));
    code >>= fractionBits;
    QString text = u"0000-00-00T00:00:00"_s;
    // Fields come off the low end, so they are walked last to first, each written right to left
    // into its zero-padded slot of the template.
    for (auto f = std::crbegin(timeFields); f != std::crend(timeFields); ++f) {
        int value = int(code & ((quint64(1) << f->bits) - 1));
        code >>= f->bits;
        for (int i = f->at + f->digits - 1; i >= f->at; --i, value /= 10)
            text[i] = QChar(u'0' + value % 10);
    }
    return fraction.isEmpty() ? text : text + u'.' + fraction;
}

namespace {

// The primary key of a row as one text (1 and 1.0 alike, as samePrimaryKey sees them); none when
// a key column is missing, since such a row matches no other.
template <typename ValueOf>
std::optional<RowId> idOf(qsizetype columns, ValueOf valueOf)
{
    // Without a primary key a row has no id, so apply never finds it; it is only placed by order.
    if (columns == 0)
        return std::nullopt;
    // A lone whole-number key below 2^53, past which doubles no longer hold every integer, is kept
    // as a number with a null text. Anything else falls through to the text form.
    if (columns == 1) {
        const QJsonValue v = valueOf(0);
        const double d = v.toDouble();
        if (v.isDouble() && std::trunc(d) == d && std::abs(d) < 9007199254740992.0)
            return RowId{{}, qint64(d)};
    }
    // Each column adds a one-letter type tag, its value and a 0x1f separator. So ("a","b") and
    // ("ab","") give different ids, and so do the number 1 and the text "1".
    QString id;
    for (qsizetype c = 0; c < columns; ++c) {
        const QJsonValue v = valueOf(c);
        switch (v.type()) {
        // One missing column leaves the whole key absent, even when the other columns are there.
        case QJsonValue::Undefined:
            return std::nullopt;
        case QJsonValue::Double: {
            // A whole number (every serial key) in its plain digits, which are quick to write and
            // never look like the exponent or point of any other number.
            const double d = v.toDouble();
            // Whole numbers print as plain integers, so 1 and 1.0 both give "n1". Other numbers
            // get 17 significant digits, enough to tell any two doubles apart.
            if (std::trunc(d) == d && std::abs(d) < 9007199254740992.0)
                id += u'n' + QString::number(qint64(d));
            else
                id += u'n' + QString::number(d, 'g', 17);
            break;
        }
        case QJsonValue::String:
            id += u's' + v.toString();
            break;
        case QJsonValue::Bool:
            id += v.toBool() ? u"b1"_s : u"b0"_s;
            break;
        case QJsonValue::Null:
            id += u'z';
            break;
        default:
            // Arrays and objects are wrapped in a one-element array, since QJsonDocument writes
            // only an array or an object.
            id += u'j' + QString::fromUtf8(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact));
            break;
        }
        id += QChar(0x1f);
    }
    return RowId{id};
}

std::optional<RowId> idOf(const QJsonObject &row, const QStringList &primaryKey)
{
    return idOf(primaryKey.size(), [&](qsizetype c) { return row.value(primaryKey.at(c)); });
}

QByteArray asciiName(const QString &name)
{
    // Any non-ASCII character yields a null array, which tells columnOf to parse the whole row
    // instead of scanning for the name.
    const bool ascii = std::all_of(name.cbegin(), name.cend(), [](QChar c) { return c.unicode() < 0x80; });
    return ascii ? name.toLatin1() : QByteArray();
}
} // namespace

OrderedRows::OrderedRows(QStringList primaryKey, std::optional<std::pair<QString, bool>> order, std::optional<int> limit)
    : _primaryKey(std::move(primaryKey)), _order(std::move(order)), _limit(limit)
{
    for (const QString &col : std::as_const(_primaryKey))
        _keyColumns.append({col, asciiName(col)});
    if (_order)
        _orderColumn = Column{_order->first, asciiName(_order->first)};
}

namespace {
QJsonValue columnOf(const QByteArray &text, const QString &name, const QByteArray &ascii)
{
    return ascii.isNull() ? storedRow(text).value(name) : storedValue(text, QLatin1StringView(ascii));
}
} // namespace

OrderedRows::Key OrderedRows::_keyOf(const QJsonObject &row) const
{
    return _order ? _keyOf(row.value(_order->first)) : Key{};
}

OrderedRows::Key OrderedRows::_keyOfText(const QByteArray &text) const
{
    return _orderColumn ? _keyOf(columnOf(text, _orderColumn->name, _orderColumn->ascii)) : Key{};
}

std::optional<RowId> OrderedRows::_idOfText(const QByteArray &text) const
{
    // Key columns read from the text go through the same idOf as a parsed row's, so ids from texts
    // and from objects compare equal.
    return idOf(_keyColumns.size(), [&](qsizetype c) {
        const Column &col = _keyColumns.at(c);
        return columnOf(text, col.name, col.ascii);
    });
}

OrderedRows::Key OrderedRows::_keyOf(const QJsonValue &v) const
{
    if (!_order)
        return {};
    Key k;
    k.family = orderFamily(v);
    if (k.family == 0)
        k.number = v.toDouble();
    else if (k.family == 1) {
        const QString text = v.toString();
        // A text that parses as a zone-less timestamp is kept as its integer code with a null
        // text, so such a key holds no string of its own.
        if (const std::optional<quint64> code = timestampCode(text)) {
            k.packed = true;
            k.code = *code;
        } else {
            k.text = text;
        }
    }
    return k;
}

bool OrderedRows::_before(const Key &a, const Key &b) const
{
    if (!_order)
        return false;   // every row equal: each new one goes last
    if (a.family != b.family)
        return a.family < b.family;   // families keep one place whatever the direction
    if (a.family == 2)
        return false;
    // When the direction flag is false, swapping the operands turns the ascending comparison into
    // a descending one; the family order above is untouched.
    const Key &x = _order->second ? a : b;
    const Key &y = _order->second ? b : a;
    if (x.family == 0)
        return x.number < y.number;
    // Two codes compare as integers. A code against a plain text is rebuilt as text first, so
    // "2024-01-01T00:00:00" against "2024-01-01" compares as strings and the shorter sorts first.
    if (x.packed && y.packed)
        return x.code < y.code;
    return (x.packed ? timestampText(x.code) : x.text) < (y.packed ? timestampText(y.code) : y.text);
}

OrderedRows::Key OrderedRows::_keyAt(qsizetype i) const
{
    return _keyOfText(_rows.at(i));
}

int OrderedRows::_lowerBound(const Key &k) const
{
    const auto rows = std::views::iota(0, int(_rows.size()));
    // partition_point needs _rows sorted under _before. It returns the first index whose key is
    // not before k, and each probe rereads that row's key from its text.
    return *std::ranges::partition_point(rows, [&](int i) { return _before(_keyAt(i), k); });
}

int OrderedRows::_upperBound(const Key &k) const
{
    const auto rows = std::views::iota(0, int(_rows.size()));
    // Returns the first index whose key is after k, past every row equal to it, so an inserted row
    // lands after its equals.
    return *std::ranges::partition_point(rows, [&](int i) { return !_before(k, _keyAt(i)); });
}

QByteArray storedText(const QJsonObject &row)
{
    QByteArray text = QJsonDocument(row).toJson(QJsonDocument::Compact);
    // The text is held as long as the row is, so its spare capacity is dropped.
    text.squeeze();
    return text;
}

QJsonObject storedRow(const QByteArray &text)
{
    return QJsonDocument::fromJson(text).object();
}

namespace {
// The end of the JSON string whose opening quote is at i (one past its closing quote), or -1;
// `escaped` tells whether it holds a backslash.
qsizetype stringEnd(const QByteArray &text, qsizetype i, bool &escaped)
{
    escaped = false;
    // A backslash skips the character after it, so an escaped quote does not end the string.
    for (++i; i < text.size(); ++i) {
        if (text.at(i) == '\\') {
            escaped = true;
            ++i;
        } else if (text.at(i) == '"') {
            return i + 1;
        }
    }
    return -1;
}

// The end of the value that starts at i (a string, a nested array or object, or a bare word).
qsizetype valueEnd(const QByteArray &text, qsizetype i)
{
    bool escaped = false;
    if (i >= text.size())
        return -1;
    if (text.at(i) == '"')
        return stringEnd(text, i, escaped);
    // Outside a string, a value ends at a comma or closing bracket met at depth 0, returned as
    // that delimiter's index. A nested array or object ends one past the bracket that closes it.
    int depth = 0;
    for (; i < text.size(); ++i) {
        const char c = text.at(i);
        if (c == '"') {
            // Jumps to the closing quote so the loop's increment moves past it. An unterminated
            // string makes i negative, and the value is unreadable.
            i = stringEnd(text, i, escaped) - 1;
            if (i < 0)
                return -1;
        } else if (c == '[' || c == '{') {
            ++depth;
        } else if (c == ']' || c == '}') {
            if (depth == 0)
                return i;
            if (--depth == 0)
                return i + 1;
        } else if (c == ',' && depth == 0) {
            return i;
        }
    }
    return depth == 0 ? i : -1;
}
} // namespace

QJsonValue storedValue(const QByteArray &text, QLatin1StringView column)
{
    // The compact text is {"key":value,...}: walk its keys, skipping each value whole.
    qsizetype i = 1;
    // Each pass handles one "key":value pair, then i steps over the comma to the next key's quote.
    // At the closing brace the loop stops, so an absent column reaches the full parse below, which
    // gives undefined.
    while (text.startsWith('{') && i < text.size() && text.at(i) == '"') {
        bool escaped = false;
        const qsizetype keyEnd = stringEnd(text, i, escaped);
        // A key holding an escape cannot be compared byte for byte, so the row is parsed whole.
        if (keyEnd < 0 || escaped || keyEnd >= text.size() || text.at(keyEnd) != ':')
            break;
        const qsizetype end = valueEnd(text, keyEnd + 1);
        if (end < 0)
            break;
        if (QLatin1StringView(text.constData() + i + 1, keyEnd - i - 2) == column) {
            const qsizetype start = keyEnd + 1;
            const QByteArrayView value(text.constData() + start, end - start);
            // Only a string without a backslash is taken raw: its bytes between the quotes, read
            // as UTF-8.
            if (value.startsWith('"') && stringEnd(text, start, escaped) == end && !escaped)
                return QString::fromUtf8(value.sliced(1, value.size() - 2));
            if (value == "null")
                return QJsonValue(QJsonValue::Null);
            bool ok = false;
            // true and false fail to convert here too, and reach the full parse.
            if (const double d = value.toDouble(&ok); ok)
                return d;
            break;   // anything else (escapes, lists, objects): read the whole row
        }
        i = end + 1;
    }
    return storedRow(text).value(column);
}

QJsonObject OrderedRows::at(qsizetype i) const
{
    return storedRow(_rows.at(i));
}

QList<QJsonObject> OrderedRows::rows() const
{
    QList<QJsonObject> out;
    out.reserve(_rows.size());
    for (qsizetype i = 0; i < _rows.size(); ++i)
        out.append(at(i));
    return out;
}

int OrderedRows::_indexOf(const RowId &id) const
{
    const auto held = _held.constFind(id);
    if (held == _held.cend())
        return -1;
    // Only the run of rows whose key equals the held key is scanned, from its lower bound; the ids
    // pick the row among its equals.
    for (int i = _lowerBound(*held); i < _rows.size() && !_before(*held, _keyAt(i)); ++i)
        if (_idOfText(_rows.at(i)) == id)
            return i;
    return -1;
}

OrderedRows::Parts OrderedRows::_partsOf(const QJsonArray &rows) const
{
    Parts p;
    p.texts.reserve(rows.size());
    p.keys.reserve(rows.size());
    p.ids.reserve(rows.size());
    for (const QJsonValue &v : rows) {
        const QJsonObject o = v.toObject();
        p.texts.append(storedText(o));
        p.keys.append(_keyOf(o));
        p.ids.append(idOf(o, _primaryKey));
    }
    return p;
}

OrderedRows::Parts OrderedRows::_partsOf(QList<QByteArray> texts) const
{
    Parts p;
    p.keys.reserve(texts.size());
    p.ids.reserve(texts.size());
    for (const QByteArray &text : std::as_const(texts)) {
        p.keys.append(_keyOfText(text));
        p.ids.append(_idOfText(text));
    }
    p.texts = std::move(texts);
    return p;
}

void OrderedRows::reset(const QJsonArray &rows)
{
    _resetFrom(_partsOf(rows));
}

void OrderedRows::resetTexts(QList<QByteArray> texts)
{
    _resetFrom(_partsOf(std::move(texts)));
}

bool OrderedRows::append(const QJsonArray &rows)
{
    return _appendFrom(_partsOf(rows));
}

bool OrderedRows::appendTexts(QList<QByteArray> texts)
{
    return _appendFrom(_partsOf(std::move(texts)));
}

void OrderedRows::_resetFrom(Parts parts)
{
    QList<QByteArray> &texts = parts.texts;
    QList<Key> &keys = parts.keys;
    const Ids &ids = parts.ids;
    // _held is rebuilt from scratch, so ids that are gone from the read no longer resolve.
    _held.clear();
    _held.reserve(texts.size());
    // A row the read met twice (its order column changed between two pages) is held once, as met
    // last; the change itself follows from the feed.
    QHash<RowId, qsizetype> seen;
    QList<qsizetype> twice;
    for (qsizetype i = 0; i < ids.size(); ++i) {
        if (const std::optional<RowId> &id = ids.at(i)) {
            _held.insert(*id, keys.at(i));
            // seen holds one past the latest index of each id; a nonzero slot marks an earlier
            // copy for removal. With ids A, B, A, index 0 is dropped and the later A's key wins in
            // _held.
            qsizetype &where = seen[*id];
            if (where > 0)
                twice.append(where - 1);
            where = i + 1;   // one past the row, 0 being none
        }
    }
    std::sort(twice.begin(), twice.end());
    // Removing from the highest index down keeps the lower marked indices valid.
    for (auto i = twice.crbegin(); i != twice.crend(); ++i) {
        texts.removeAt(*i);
        keys.removeAt(*i);
    }
    const auto less = [this](const Key &a, const Key &b) { return _before(a, b); };
    if (!std::is_sorted(keys.cbegin(), keys.cend(), less)) {
        // The server sorts by its own rules; where they differ from this one, this one holds.
        QList<int> order(texts.size());
        std::iota(order.begin(), order.end(), 0);
        // Sorting the indices stably keeps rows with equal keys in the order they arrived.
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return less(keys.at(a), keys.at(b)); });
        QList<QByteArray> sortedTexts;
        sortedTexts.reserve(order.size());
        for (int i : std::as_const(order))
            sortedTexts.append(texts.at(i));
        texts = std::move(sortedTexts);
    }
    _rows = std::move(texts);
    if (_limit && _rows.size() > *_limit) {
        // Rows go from the end, each trimmed id leaving _held as well; a negative limit empties
        // the list.
        while (_rows.size() > std::max(0, *_limit)) {
            if (const std::optional<RowId> id = _idOfText(_rows.last()))
                _held.remove(*id);
            _rows.removeLast();
        }
    }
    if (_order) {
        // New rows come mostly at one end: make room there now, so the first of them moves no
        // list of thousands into a new block while it shows.
        makeRoomAtFront(_rows);
    }
}

bool OrderedRows::_appendFrom(Parts parts)
{
    QList<QByteArray> &texts = parts.texts;
    QList<Key> &keys = parts.keys;
    const Ids &ids = parts.ids;
    // A row already held forces the rebuild, whose deduplication keeps the newer copy.
    const bool heldAlready = std::any_of(ids.cbegin(), ids.cend(),
                                         [this](const std::optional<RowId> &id) { return id && _held.contains(*id); });
    const auto less = [this](const Key &a, const Key &b) { return _before(a, b); };
    // The page fits at the end when its own keys are sorted and its first is not before the last
    // held one. An equal key still fits, because equals keep their arrival order.
    const bool inOrder = std::is_sorted(keys.cbegin(), keys.cend(), less)
                         && (keys.isEmpty() || _rows.isEmpty() || !less(keys.first(), _keyAt(_rows.size() - 1)));
    if (!inOrder || heldAlready || (_limit && _rows.size() + texts.size() > *_limit)) {
        // The held rows' keys and ids are reread from their texts and the page's parts joined
        // after them. _resetFrom then dedups, sorts and trims as for a fresh read.
        Parts all{_rows + texts, {}, {}};
        all.keys.reserve(all.texts.size());
        all.ids.reserve(all.texts.size());
        for (const QByteArray &text : std::as_const(_rows)) {
            all.keys.append(_keyOfText(text));
            all.ids.append(_idOfText(text));
        }
        all.keys += keys;
        all.ids += ids;
        _resetFrom(std::move(all));
        return false;
    }
    for (qsizetype i = 0; i < texts.size(); ++i)
        if (ids.at(i))
            _held.insert(*ids.at(i), keys.at(i));
    _rows += std::move(texts);
    if (_order) {
        makeRoomAtFront(_rows);
    }
    return true;
}

void OrderedRows::_insert(const QJsonObject &row, QList<RowEdit> &edits)
{
    const Key k = _keyOf(row);
    // The upper bound puts the row after every row with an equal key.
    const int at = _upperBound(k);
    const QByteArray text = storedText(row);
    _rows.insert(at, text);
    if (const std::optional<RowId> id = idOf(row, _primaryKey))
        _held.insert(*id, k);
    edits.append({RowEdit::Kind::Insert, at, row, text});
    // The last row goes, and it may be the one just added. For example, with limit 3 and 3 rows, a
    // row inserted at index 3 gives an Insert then a Remove at 3.
    if (_limit && _rows.size() > *_limit)
        _removeAt(int(_rows.size()) - 1, edits);
}

void OrderedRows::_removeAt(int i, QList<RowEdit> &edits)
{
    if (const std::optional<RowId> id = _idOfText(_rows.at(i)))
        _held.remove(*id);
    _rows.removeAt(i);
    edits.append({RowEdit::Kind::Remove, i, {}, {}});
}

QList<RowEdit> OrderedRows::apply(const PostgresChange &change)
{
    QList<RowEdit> edits;
    // A delete carries its key in the old record; inserts and updates carry it in the new one.
    const bool removal = change.type == ChangeEvent::Delete;
    const std::optional<RowId> id = idOf(removal ? change.oldRecord : change.record, _primaryKey);
    const int at = id ? _indexOf(*id) : -1;
    switch (change.type) {
    case ChangeEvent::Insert:
    case ChangeEvent::Update: {
        // A change to a row not held, even an update, inserts it at its place.
        if (at < 0) {
            _insert(change.record, edits);
            break;
        }
        // In place while the neighbours still allow it; otherwise out and in again at its place.
        const Key k = _keyOf(change.record);
        // The row stays put when its new key is not before its predecessor and its successor is
        // not before it. With keys 1, 5, 9, changing 5 to 7 stays at index 1, while 5 to 10 moves.
        const bool fits = (at == 0 || !_before(k, _keyAt(at - 1)))
                          && (at + 1 == _rows.size() || !_before(_keyAt(at + 1), k));
        if (fits) {
            _rows[at] = storedText(change.record);
            _held.insert(*id, k);
            edits.append({RowEdit::Kind::Replace, at, change.record, _rows.at(at)});
        } else {
            // The Remove edit gives the old index; the Insert's index is counted after that
            // removal.
            _removeAt(at, edits);
            _insert(change.record, edits);
        }
        break;
    }
    case ChangeEvent::Delete:
        if (at >= 0)
            _removeAt(at, edits);
        break;
    case ChangeEvent::All:
        break;
    }
    return edits;
}
