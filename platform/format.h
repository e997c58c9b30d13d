#pragma once
// App-wide formats: money, plain numbers, dates and timestamps in the "id_ID" locale.

#include "app_clock.h"

#include <QDate>
#include <QDateTime>
#include <QJsonValue>
#include <QLocale>
#include <QString>
#include <QVariant>

#include <optional>

// The "id_ID" locale: "." groups thousands, "," separates decimals, Indonesian month and day names.
QLocale idLocale();

// Money: symbol "Rp ", no decimal digits, "." groups thousands; a negative amount puts its minus sign
// before the symbol ("-Rp 1.234"), unlike Qt's currency string ("Rp -1.234").
QString formatRupiah(qint64 amount);
// Amounts that may carry fractions (purchase totals, stock values) are rounded half away from zero.
QString formatRupiahReal(double amount);

// Plain numbers with the "id_ID" decimal pattern: "." groups thousands, "," separates decimals,
// at most three decimal digits, no trailing zeros ("1.234,5").
QString formatNumber(qint64 value);
QString formatNumber(int value);
QString formatNumber(double value);

// Digits of a money field regrouped with "." while typing ("1234567" -> "1.234.567"); every
// character that is not a digit is dropped first. Empty when no digit is left.
QString groupDigits(const QString &text);
// A money field's value: separators dropped, 0 when empty; nullopt when the digits would not fit a
// signed 64-bit integer or the text holds something other than digits and ".".
std::optional<qint64> parseGroupedDigits(const QString &text);

// Lenient number read from a backend value: numbers as they are, text parsed (integer first, then
// decimal, either "." or "," as the point), anything else 0.
double lenientNumber(const QJsonValue &value);
double lenientNumber(const QVariant &value);

// Dates travel to the backend and into preference keys as "yyyy-MM-dd".
QString isoDate(const QDate &date);
// The day of such a text, as QDate::fromString(text, "yyyy-MM-dd") reads it (invalid when it is no
// day), without Qt's format parser for the plain form: sorts and tables read thousands of them.
QDate dayOfIsoText(QStringView text);
// Local timestamps as ISO 8601 text without a zone offset, with milliseconds ("2024-05-31T14:07:09.123").
QString isoLocalDateTime(const QDateTime &local = app_clock::now());
// A row's change stamp, as isoLocalDateTime(now), moved on by a millisecond until it is none of taken:
// a save matched by its stamp must never carry the stamp of an earlier save, even within one
// millisecond or under a held clock.
QString distinctStamp(const QVariantList &taken, const QDateTime &now = app_clock::now());
// A date on screen in "id_ID" (default "d MMMM yyyy": "31 Mei 2024").
QString formatTanggal(const QDate &date, const QString &pattern = QStringLiteral("d MMMM yyyy"));
QString formatTanggalWaktu(const QDateTime &dt,
                           const QString &pattern = QStringLiteral("d MMMM yyyy HH:mm"));
