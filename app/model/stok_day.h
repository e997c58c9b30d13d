#pragma once

// The single day of the stock page: its preset chips and the bounds of its date picker. No widgets.

#include "model/period.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

namespace stok_day {

// "Hari Ini" (today), "Kemarin" (yesterday), "Awal Bulan" (bom) and "Akhir Bulan" (eom), each a
// period of one day; a day after today is today, so "Akhir Bulan" is today.
const period::Presets &presets();

// The day the chip `key` stands for at `now`, counted in calendar days of now's own zone (never in
// seconds, which slip a day across a daylight-saving change); none for a key the table lacks.
std::optional<QDate> presetDay(const QString &key, const QDateTime &now);

// The date picker: from 1 January 2020 to today, opening on the chosen day, or on today when none
// is chosen or the chosen one lies after today.
QDate pickerFirstDate();
QDate pickerInitialDate(const std::optional<QDate> &chosen, QDate today);

} // namespace stok_day
