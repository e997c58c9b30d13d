/*
 * Keeps the daily sales and expense rows as plain data: two ordered lists keyed "<prefix> #n", the
 * amount text typed into them, and their totals. The rows go three ways. They are written to and
 * read from a per-day JSON copy whose member order the ordered_json helpers preserve. They are
 * merged by groupKey into signed group deltas for the save. The backend's stored rows come back as
 * a sorted recap. Adding and removing rows ends in reindexRows, and appendRow relies on that
 * numbering to choose the next key.
 */
#include "model/transaksi_entry.h"

#include "ordered_json.h"

#include <QDate>
#include <QRegularExpression>
#include <QScopeGuard>

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

const QList<KategoriPenjualan> &kategoriPenjualan()
{
    // Built once on first use; the first entry is the default of new sales rows, and only entries
    // with a sub-channel list give subkategoriOf a non-empty answer.
    static const QList<KategoriPenjualan> table{
        {u"Cash"_s, {}},
        {u"Debit"_s, {}},
        {u"Kredit"_s, {}},
        {u"E-Wallet"_s, {u"Gopay"_s, u"OVO"_s, u"ShopeePay"_s, u"Lainnya"_s}},
        {u"Pesanan Online"_s, {u"GoFood"_s, u"GrabFood"_s, u"ShopeeFood"_s, u"Lainnya"_s}},
    };
    return table;
}

const QStringList &kategoriBeban()
{
    // The first entry is the default for new expense rows; rows under "Lainnya" get their typed
    // name as custom label in buildGroupedDelta.
    static const QStringList list{u"Pajak Pengahsilan UMKM"_s, u"Makan Siang Karyawan"_s,
                                  u"Iuran Sampah & Honorer"_s, u"Bensin dan Servis Kendaraan"_s,
                                  u"Listrik, Telepon & PAM"_s, u"Lainnya"_s};
    return list;
}

QString defaultKategori(RowKind kind)
{
    return kind == RowKind::Penjualan ? kategoriPenjualan().first().nama : kategoriBeban().first();
}

QString rowPrefix(RowKind kind)
{
    return kind == RowKind::Penjualan ? u"Penjualan"_s : u"Beban Usaha"_s;
}

QStringList subkategoriOf(const QString &kategori)
{
    // An expense category or an unknown name yields the empty list.
    for (const auto &k : kategoriPenjualan())
        if (k.nama == kategori)
            return k.subkategori;
    return {};
}

// --- amounts -------------------------------------------------------------------------------------------

ThousandSeparatorInputFormatter::ThousandSeparatorInputFormatter(QLocale locale) : _locale(std::move(locale)) {}

FieldEdit ThousandSeparatorInputFormatter::formatEditUpdate(const FieldEdit &oldValue, const FieldEdit &newValue) const
{
    // All but the ASCII digits are dropped, so old separators, spaces and a minus sign vanish
    // before regrouping.
    QString digits;
    for (const QChar c : newValue.text)
        if (c >= u'0' && c <= u'9')
            digits += c;
    // Clearing the field leaves an empty text, not "0".
    if (digits.isEmpty())
        return {QString(), 0};
    bool ok = false;
    const qlonglong n = digits.toLongLong(&ok);
    if (!ok)
        return oldValue;   // beyond the signed 64-bit range
    // With the default Indonesian locale, typing "5" after "1.234" gives digits "12345" and the
    // text "12.345". The caret moves to the end, and leading zeros are lost ("007" becomes "7").
    const QString text = _locale.toString(n);
    return {text, int(text.size())};
}

qint64 amountValue(const QString &text)
{
    bool ok = false;
    // Only "." is taken out, matching the separator the formatter writes: "1.500.000" reads
    // 1500000, while "1,5" or empty text reads 0.
    const qlonglong n = QString(text).remove(u'.').toLongLong(&ok);
    return ok ? n : 0;
}

qint64 checkedAdd(qint64 a, qint64 b)
{
    qint64 out = 0;
    // The compiler builtin reports overflow instead of wrapping.
    if (__builtin_add_overflow(a, b, &out))
        throw AmountOverflow();
    return out;
}

namespace {

std::optional<qint64> sumOf(const QList<EntryRow> &rows)
{
    qint64 sum = 0;
    // Overflow makes the sum nullopt instead of throwing; unreadable amounts add 0.
    for (const auto &r : rows)
        if (__builtin_add_overflow(sum, amountValue(r.amountText), &sum))
            return std::nullopt;
    return sum;
}

} // namespace

TypedTotals typedTotals(const EntryRows &rows)
{
    TypedTotals t{sumOf(rows.penjualan), sumOf(rows.beban), std::nullopt};
    qint64 laba = 0;
    // The gross profit is set only when both sums and their difference fit, e.g. sales 5000 and
    // expenses 1200 give 3800.
    if (t.penjualan && t.beban && !__builtin_sub_overflow(*t.penjualan, *t.beban, &laba))
        t.labaKotor = laba;
    return t;
}

// --- rows ----------------------------------------------------------------------------------------------

qint64 extractIndex(const QString &key, const QString &prefix)
{
    // The prefix is escaped so its characters match literally, and the key must be exactly
    // "<prefix> #<digits>", e.g. "Penjualan #12" gives 12.
    const QRegularExpression pattern(u"^"_s + QRegularExpression::escape(prefix) + u" #(\\d+)$"_s);
    const auto m = pattern.match(key);
    if (!m.hasMatch())
        return 9999;
    bool ok = false;
    const qlonglong n = m.captured(1).toLongLong(&ok);
    return ok ? n : 9999;
}

void reindexRows(QList<EntryRow> &rows, const QString &prefix)
{
    // stable_sort keeps rows with equal numbers, including all keys that fell back to 9999, in
    // their current order.
    std::stable_sort(rows.begin(), rows.end(), [&](const EntryRow &a, const EntryRow &b) {
        return extractIndex(a.key, prefix) < extractIndex(b.key, prefix);
    });
    // Renumbering from 1 closes gaps, e.g. keys #1, #3 become #1, #2.
    for (qsizetype i = 0; i < rows.size(); ++i)
        rows[i].key = prefix + u" #"_s + QString::number(i + 1);
}

EntryRow &appendRow(EntryRows &rows, RowKind kind, quint64 uid)
{
    auto &list = rows.of(kind);
    // The new number is the count before appending, so it continues the sequence only when the
    // list was last renumbered.
    list.append({uid, rowPrefix(kind) + u" #"_s + QString::number(list.size() + 1), QString(), defaultKategori(kind),
                 std::nullopt, std::nullopt});
    // The reference points into the list and is good only until the list next changes.
    return list.last();
}

bool removeRow(EntryRows &rows, RowKind kind, const QString &key)
{
    auto &list = rows.of(kind);
    // Every row with that key goes; renumbering runs even when none did.
    const auto removed = list.removeIf([&](const EntryRow &r) { return r.key == key; });
    reindexRows(list, rowPrefix(kind));
    return removed > 0;
}

bool hasMeaningfulDraft(const EntryRows &rows)
{
    // A zero or unreadable amount and a name of only spaces do not count; a chosen category alone
    // never does.
    for (const auto *list : {&rows.penjualan, &rows.beban})
        for (const auto &r : *list)
            if (amountValue(r.amountText) > 0 || (r.nama && !r.nama->trimmed().isEmpty()))
                return true;
    return false;
}

// --- local copy ----------------------------------------------------------------------------------------

QString prefsKey(const QString &idUsaha, const QDate &tanggal)
{
    // One copy per business and day, with the date always as yyyy-MM-dd.
    return u"transaksi_"_s + idUsaha + u"_"_s + tanggal.toString(u"yyyy-MM-dd"_s);
}

namespace {

template <typename F>
QByteArray sectionOf(const QList<EntryRow> &rows, F valueOf)
{
    // An ordered member list keeps row keys in row order, which a QJsonObject would sort.
    OrderedMembers members;
    // A row for which valueOf gives nullopt gets no member, which leaves unnamed rows out of the
    // manual sections.
    for (const auto &r : rows)
        if (const std::optional<QJsonValue> v = valueOf(r))
            members.append({r.key, jsonText(*v)});
    return jsonObjectText(members);
}

std::optional<QJsonValue> nameOf(const EntryRow &r)
{
    return r.nama ? std::optional<QJsonValue>(*r.nama) : std::nullopt;
}

struct Unreadable {};   // a part of the stored copy that is not what it should be

// Text of a stored entry: a string, or null for the empty text.
QString textEntry(const QJsonValue &v)
{
    if (v.isString())
        return v.toString();
    if (v.isNull())
        return QString();
    // Numbers, booleans, arrays and objects are refused; the exception ends the whole read.
    throw Unreadable{};
}

QJsonObject sideSection(const QJsonObject &root, const QString &name)
{
    const QJsonValue v = root.value(name);
    // An absent or null side section reads as empty, so every row takes the defaults.
    if (v.isUndefined() || v.isNull())
        return {};
    if (!v.isObject())
        throw Unreadable{};
    return v.toObject();
}

// The entry for `key` when present and not empty.
std::optional<QString> sideEntry(const QJsonObject &side, const QString &key)
{
    const QJsonValue v = side.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    const QString text = textEntry(v);
    // Empty text counts as missing, so an empty stored category falls back to the kind's default.
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

void readKind(RowKind kind, const OrderedMembers &root, const QJsonObject &rootObject, EntryRows &out,
              quint64 &uidSeed)
{
    const bool sales = kind == RowKind::Penjualan;
    const QString section = sales ? u"penjualan"_s : u"beban"_s;
    auto &rows = out.of(kind);
    // The guard renumbers on every way out, the throw of Unreadable included, so a partial read
    // still has contiguous keys.
    const auto finish = qScopeGuard([&] { reindexRows(rows, rowPrefix(kind)); });

    // The section is looked up in the ordered members so that its rows keep their stored order.
    const auto found = std::find_if(root.begin(), root.end(), [&](const auto &m) { return m.first == section; });
    if (found == root.end())
        return;
    const QJsonValue sectionValue = jsonValue(found->second);
    if (sectionValue.isNull())
        return;
    const auto entries = jsonObjectMembers(found->second);
    // A section that is not an object stops the read here.
    if (!entries)
        throw Unreadable{};
    const QJsonObject kat = sideSection(rootObject, sales ? u"kat_penjualan"_s : u"kat_beban"_s);
    const QJsonObject manual = sideSection(rootObject, sales ? u"manual_penjualan"_s : u"manual_beban"_s);
    const QJsonObject subkat = sales ? sideSection(rootObject, u"subkat_penjualan"_s) : QJsonObject();

    for (const auto &[key, value] : *entries) {
        EntryRow row;
        // Pre-increment: the first new row gets seed + 1, and the caller's seed ends at the last
        // uid given.
        row.uid = ++uidSeed;
        row.key = key;
        // A non-text amount throws before the row is appended, so that row is lost too.
        row.amountText = textEntry(jsonValue(value));
        row.kategori = sideEntry(kat, key).value_or(defaultKategori(kind));
        if (sales)
            row.subkategori = sideEntry(subkat, key);
        row.nama = sideEntry(manual, key);
        rows.append(row);
    }
}

} // namespace

QByteArray encodeLocalCopy(const EntryRows &rows)
{
    const auto amount = [](const EntryRow &r) { return std::optional<QJsonValue>(r.amountText); };
    const auto kategori = [](const EntryRow &r) { return std::optional<QJsonValue>(r.kategori); };
    // Unlike nameOf, this always yields a value, JSON null for none, so every sales row appears in
    // subkat_penjualan.
    const auto sub = [](const EntryRow &r) {
        return std::optional<QJsonValue>(r.subkategori ? QJsonValue(*r.subkategori) : QJsonValue(QJsonValue::Null));
    };
    return jsonObjectText({
        {u"penjualan"_s, sectionOf(rows.penjualan, amount)},
        {u"beban"_s, sectionOf(rows.beban, amount)},
        {u"kat_beban"_s, sectionOf(rows.beban, kategori)},
        {u"manual_beban"_s, sectionOf(rows.beban, nameOf)},
        {u"kat_penjualan"_s, sectionOf(rows.penjualan, kategori)},
        {u"subkat_penjualan"_s, sectionOf(rows.penjualan, sub)},
        {u"manual_penjualan"_s, sectionOf(rows.penjualan, nameOf)},
    });
}

EntryRows decodeLocalCopy(const QByteArray &text, quint64 &uidSeed)
{
    EntryRows out;
    const auto root = jsonObjectMembers(text);
    if (!root)
        return out;   // not JSON, or JSON that is not an object
    const QJsonObject rootObject = jsonValue(text).toObject();
    try {
        // Either section selects the current layout; a copy with neither is read as the flat one.
        if (rootObject.contains(u"penjualan"_s) || rootObject.contains(u"beban"_s)) {
            // Sales come first; an unreadable part in them stops the read before any expense row.
            readKind(RowKind::Penjualan, *root, rootObject, out, uidSeed);
            readKind(RowKind::Beban, *root, rootObject, out, uidSeed);
        } else {
            // Earlier layout: one flat object of sales amounts.
            const auto finish = qScopeGuard([&] { reindexRows(out.penjualan, rowPrefix(RowKind::Penjualan)); });
            for (const auto &[key, value] : *root)
                out.penjualan.append({++uidSeed, key, textEntry(jsonValue(value)),
                                      defaultKategori(RowKind::Penjualan), std::nullopt, std::nullopt});
        }
    } catch (const Unreadable &) {
        // keep the rows read so far
    }
    return out;
}

// --- grouping and the recap ----------------------------------------------------------------------------

QString groupKey(const QString &jenis, const QString &kategori, const std::optional<QString> &sub,
                 const std::optional<QString> &label)
{
    // Only the label is trimmed, and nullopt and empty text give the same key: penjualan,
    // E-Wallet, Gopay with no label gives "penjualan|E-Wallet|Gopay|".
    return jenis + u'|' + kategori + u'|' + sub.value_or(QString()) + u'|' + label.value_or(QString()).trimmed();
}

namespace {

std::optional<QString> nonEmpty(const QString &s)
{
    return s.isEmpty() ? std::nullopt : std::optional<QString>(s);
}

void addToGroup(QList<GroupDelta> &groups, GroupDelta g)
{
    // A linear search keeps first-seen order; a match absorbs the amount and throws AmountOverflow
    // when the sum leaves the range.
    const QString key = g.key();
    for (auto &existing : groups) {
        if (existing.key() == key) {
            existing.jumlah = checkedAdd(existing.jumlah, g.jumlah);
            return;
        }
    }
    groups.append(std::move(g));
}

} // namespace

QList<GroupDelta> buildGroupedDelta(const EntryRows &rows)
{
    QList<GroupDelta> groups;
    for (const auto &r : rows.penjualan) {
        const qint64 v = amountValue(r.amountText);
        // Zero, unreadable and negative amounts are skipped.
        if (v < 1)
            continue;
        GroupDelta g{QString::fromLatin1(kJenisPenjualan), r.kategori.isEmpty() ? u"Tidak diketahui"_s : r.kategori,
                     std::nullopt, std::nullopt, v};
        // For the sub-channel "Lainnya" the typed name becomes the custom label and no sub-channel
        // is sent; a blank name gives neither, merging the row into the category's plain group.
        if (r.subkategori == QString::fromLatin1(kLainnya))
            g.customLabel = nonEmpty(r.nama.value_or(QString()).trimmed());
        else if (r.subkategori)
            g.subKategori = nonEmpty(r.subkategori->trimmed());
        addToGroup(groups, std::move(g));
    }
    for (const auto &r : rows.beban) {
        const qint64 v = amountValue(r.amountText);
        if (v < 1)
            continue;
        // The amount is at least 1 here, so negating it always fits, e.g. 2.500 becomes -2500.
        GroupDelta g{QString::fromLatin1(kJenisBeban), r.kategori.isEmpty() ? u"Tidak diketahui"_s : r.kategori,
                     std::nullopt, std::nullopt, -v};
        if (g.kategori == QString::fromLatin1(kLainnya))
            g.customLabel = nonEmpty(r.nama.value_or(QString()).trimmed());
        addToGroup(groups, std::move(g));
    }
    return groups;
}

QJsonArray groupsToJson(const QList<GroupDelta> &groups)
{
    // nullopt is written as JSON null rather than left out.
    const auto orNull = [](const std::optional<QString> &s) { return s ? QJsonValue(*s) : QJsonValue(); };
    QJsonArray out;
    for (const auto &g : groups)
        out.append(QJsonObject{{u"jenis_transaksi"_s, g.jenis},
                               {u"kategori"_s, g.kategori},
                               {u"sub_kategori"_s, orNull(g.subKategori)},
                               {u"custom_label"_s, orNull(g.customLabel)},
                               {u"jumlah"_s, g.jumlah}});
    return out;
}

namespace {

QString asText(const QJsonValue &v)
{
    if (v.isString())
        return v.toString();
    // Numbers become text through QVariant; null, absent, arrays and objects give empty text.
    if (v.isDouble())
        return v.toVariant().toString();
    if (v.isBool())
        return v.toBool() ? u"true"_s : u"false"_s;
    return QString();
}

qint64 wholeNumber(const QJsonValue &v)
{
    if (v.isNull() || v.isUndefined())
        return 0;
    // toInteger returns its argument only for a value that is not a whole number in range, so the
    // two calls agree just for whole numbers: 7 gives 7 and 7, while 1.5 gives 0 and 1 and throws.
    if (v.isDouble() && v.toInteger(0) == v.toInteger(1))
        return v.toInteger();
    throw std::runtime_error("jumlah bukan bilangan bulat");
}

} // namespace

SavedRecap foldSavedRecap(const QJsonArray &rows)
{
    SavedRecap recap;
    // keys runs parallel to recap.groups, so a key's index is its group's index.
    QStringList keys;
    for (const QJsonValue &value : rows) {
        const QJsonObject row = value.toObject();
        const QString jenis = asText(row.value(u"jenis_transaksi"_s));
        const QString kategori = asText(row.value(u"kategori"_s));
        const QJsonValue subValue = row.value(u"sub_kategori"_s);
        const std::optional<QString> sub =
            subValue.isNull() || subValue.isUndefined() ? std::nullopt : std::optional<QString>(asText(subValue));
        const QString label = asText(row.value(u"custom_label"_s));
        const qint64 jumlah = wholeNumber(row.value(u"jumlah"_s));

        const QString key = groupKey(jenis, kategori, sub, label);
        qsizetype at = keys.indexOf(key);
        if (at < 0) {
            keys.append(key);
            recap.groups.append({jenis, kategori, sub, label, 0});
            at = keys.size() - 1;
        }
        // An expense adds its signed amount to its group but its magnitude to recap.beban: rows
        // -500 and -300 give a group of -800 and a beban of 800.
        recap.groups[at].jumlah = checkedAdd(recap.groups[at].jumlah, jumlah);
        // Any jenis other than penjualan counts as an expense.
        if (jenis == QLatin1String(kJenisPenjualan)) {
            recap.penjualan = checkedAdd(recap.penjualan, jumlah);
        } else {
            // The most negative value has no positive counterpart, so it is refused before
            // negation.
            if (jumlah == std::numeric_limits<qint64>::min())
                throw AmountOverflow();
            recap.beban = checkedAdd(recap.beban, jumlah < 0 ? -jumlah : jumlah);
        }
    }
    // Ties in kind, category and sub-channel keep first-seen order; the custom label is not
    // compared.
    std::stable_sort(recap.groups.begin(), recap.groups.end(), [](const SavedGroup &a, const SavedGroup &b) {
        const bool aSales = a.jenis == QLatin1String(kJenisPenjualan);
        const bool bSales = b.jenis == QLatin1String(kJenisPenjualan);
        if (aSales != bSales)
            return aSales;
        if (a.kategori != b.kategori)
            return a.kategori < b.kategori;
        return a.subKategori.value_or(QString()) < b.subKategori.value_or(QString());
    });
    return recap;
}

QString savedGroupLabel(const SavedGroup &group)
{
    // Gives e.g. "Penjualan • E-Wallet / Gopay" or "Beban • Lainnya / Lainnya: Parkir"; an empty
    // sub-channel falls through to the custom label.
    QString label = (group.jenis == QLatin1String(kJenisPenjualan) ? u"Penjualan"_s : u"Beban"_s) + u" • "_s
                    + group.kategori;
    if (group.subKategori && !group.subKategori->isEmpty())
        label += u" / "_s + *group.subKategori;
    else if (!group.customLabel.trimmed().isEmpty())
        label += u" / Lainnya: "_s + group.customLabel.trimmed();
    return label;
}
