#pragma once

// The purchase input's data without its screen: item rows grouped by category, and the per-category
// lists of item IDs handed out and freed. Plain values, ordered as on screen.

#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <utility>

namespace bahan_pokok_entry {

// One item as its five fields hold it; nothing is parsed before the save.
struct ItemRow {
    QString id;       // e.g. "USHABC-SAY001"
    QString nama;
    QString jumlah;   // as typed: "1,5"
    QString satuan;
    QString harga;    // grouped while typing: "12.500"
    // What the page knows of the day's stored row, kept in the local copy beside the texts:
    bool edited = false;   // changed since that row was read or saved: the next save sends it
    qint64 versi = -1;     // the version of that row the texts stand on; 0 none stored, -1 not known yet
    bool baru = false;     // the ID was handed out on this page and no save has stored it yet
    friend bool operator==(const ItemRow &, const ItemRow &) = default;
};

struct Category {
    QString nama;
    QList<ItemRow> rows;
    friend bool operator==(const Category &, const Category &) = default;
};

// Categories in screen order: a category keeps its place, new ones are appended.
using Items = QList<Category>;

inline const Category *findCategory(const Items &items, const QString &nama)
{
    auto it = std::find_if(items.cbegin(), items.cend(), [&](const Category &c) { return c.nama == nama; });
    return it == items.cend() ? nullptr : &*it;
}

// Category name -> IDs, in the order the categories got their list. An absent list counts as empty.
class IdLists
{
public:
    using Entry = std::pair<QString, QStringList>;

    QStringList value(const QString &jenis) const
    {
        const Entry *e = find(jenis);
        return e ? e->second : QStringList();
    }
    bool contains(const QString &jenis) const { return find(jenis) != nullptr; }
    QStringList &operator[](const QString &jenis)   // creates an empty list when absent
    {
        for (Entry &e : _entries)
            if (e.first == jenis)
                return e.second;
        _entries.append({jenis, {}});
        return _entries.last().second;
    }
    void remove(const QString &jenis)
    {
        _entries.removeIf([&](const Entry &e) { return e.first == jenis; });
    }
    const QList<Entry> &entries() const { return _entries; }
    bool isEmpty() const { return _entries.isEmpty(); }
    friend bool operator==(const IdLists &, const IdLists &) = default;

private:
    const Entry *find(const QString &jenis) const
    {
        for (const Entry &e : _entries)
            if (e.first == jenis)
                return &e;
        return nullptr;
    }

    QList<Entry> _entries;
};

} // namespace bahan_pokok_entry
