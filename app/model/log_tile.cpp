/*
 * Turns one activity-log row into the texts of its card and picks the card's measures from the
 * window width. tileOf builds on storedTileOf, which reads every column through cellText, and then
 * only reformats the time; keyOf and detailOf read the same way, so a list that reads one column
 * alone agrees with the card.
 */
#include "model/log_tile.h"

#include <QDateTime>
#include <QJsonValue>
#include <QLocale>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace log_tile {

QString cellText(const QJsonValue &v)
{
    if (v.isString())
        return v.toString();
    // A number or a boolean takes its QVariant text form; null, missing, arrays and objects all
    // read as the empty text.
    if (v.isDouble() || v.isBool())
        return v.toVariant().toString();
    return {};
}

QString formatWaktu(const QString &waktu)
{
    // Qt reads at most milliseconds and wants the "T": cut longer fractions (the database writes
    // microseconds) and accept the space the database puts between date and time.
    static const QRegularExpression iso(
        u"^(\\d{4}-\\d{2}-\\d{2})(?:[T ](\\d{2}:\\d{2}(?::\\d{2})?)(?:[.,](\\d{1,3})\\d*)?)?(Z|[+-]\\d{2}(?::?\\d{2})?)?$"_s);
    const auto m = iso.match(waktu.trimmed());
    if (!m.hasMatch())
        return waktu;
    // The matched parts are rebuilt into the form Qt's ISO reader takes: a space becomes "T", six
    // fraction digits are cut to their first three, and a shorter fraction is padded on the right,
    // ".5" to ".500".
    QString normal = m.captured(1);
    if (m.hasCaptured(2)) {
        normal += u'T' + m.captured(2);
        if (m.hasCaptured(3))
            normal += u'.' + m.captured(3).leftJustified(3, u'0');
    }
    normal += m.captured(4);
    const QDateTime parsed = QDateTime::fromString(normal, Qt::ISODateWithMs);
    // A text that matches the pattern but holds impossible fields, such as month 13, fails here
    // and comes back as given.
    if (!parsed.isValid())
        return waktu;
    return QLocale(QLocale::Indonesian, QLocale::Indonesia).toString(parsed, u"dd MMM yyyy HH:mm:ss"_s);
}

Tile tileOf(const QJsonObject &row)
{
    Tile t = storedTileOf(row);
    t.waktu = formatWaktu(t.waktu);
    return t;
}

Tile storedTileOf(const QJsonObject &row)
{
    return Tile{keyOf(row), cellText(row.value(u"aktivitas"_s)), cellText(row.value(u"halaman"_s)), detailOf(row),
                cellText(row.value(u"waktu"_s))};
}

QString keyOf(const QJsonObject &row)
{
    return cellText(row.value(u"id"_s));
}

QString detailOf(const QJsonObject &row)
{
    return cellText(row.value(u"detail"_s));
}

QString title(const Tile &tile)
{
    return tile.aktivitas + u" \u2013 "_s + tile.halaman;
}

bool isCompact(int windowWidth)
{
    return windowWidth < 600;
}

Metrics metricsFor(bool compact)
{
    return compact ? Metrics{.padding = 12, .titlePx = 15, .detailPx = 13, .timePx = 12, .gap = 6}
                   : Metrics{.padding = 14, .titlePx = 16, .detailPx = 14, .timePx = 12, .gap = 8};
}

} // namespace log_tile
