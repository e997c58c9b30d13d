#pragma once

// The activity-log cards: the texts of one `log_aktivitas` row and the card's measures.

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace log_tile {

// The time line of a card: an ISO 8601 date-time (a "T" or a space between date and time, any
// number of fraction digits) as "dd MMM yyyy HH:mm:ss" in the id_ID locale, its fields as written
// (no zone conversion); any other text comes back unchanged.
QString formatWaktu(const QString &waktu);

struct Tile
{
    QString key;         // the row's `id` as text: keeps the reading position across deliveries
    QString aktivitas;
    QString halaman;
    QString detail;      // "" when the row has none
    QString waktu;       // already formatted
    bool operator==(const Tile &) const = default;
};

// The card of a row; a missing or null column reads as "".
Tile tileOf(const QJsonObject &row);
Tile storedTileOf(const QJsonObject &row);   // the same with waktu as stored, not yet formatted
QString keyOf(const QJsonObject &row);      // the card's key alone
QString detailOf(const QJsonObject &row);   // the card's detail alone
// One column's value as the card reads it (keyOf and detailOf of a row holding that value), for a
// list that reads the column alone out of a stored row.
QString cellText(const QJsonValue &value);

// "aktivitas – halaman".
QString title(const Tile &tile);

// Logical pixels before the text scale.
struct Metrics
{
    int padding;
    int titlePx;
    int detailPx;
    int timePx;
    int gap;            // below the title, and again above the time
    int radius = 16;
    int dot = 10;
    int dotGap = 10;
    int cardGap = 10;   // between cards
    double detailLineHeight = 1.25;
};

// Compact below 600 logical pixels of window width.
bool isCompact(int windowWidth);
Metrics metricsFor(bool compact);

} // namespace log_tile
