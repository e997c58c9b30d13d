#pragma once

// The typing rule of the stock page's "Stok Awal" and "Pemakaian" cells. No widgets.

#include "model/decimal.h"

#include <QString>

namespace stok_cell {

// The text a cell holds after an edit that proposes `proposed`: digits with at most one separator
// ("." or ",") and at most three decimals. Characters other than digits and separators are dropped
// (a paste of "1 234" is 1234); leading zeros before a digit go ("007" is 7, "0,5" stays);
// a leading separator gains its zero; an empty cell is "0". An edit with a second separator, a
// fourth decimal or a number too large keeps `previous`. A `signedCell` ("Stok Awal", which opens
// with a carried closing stock that may be negative) also keeps a leading "-".
QString edit(const QString &previous, const QString &proposed, bool signedCell = false);

// The number a cell's text stands for: "." or "," as the point, 0 for anything unreadable.
decimal::Decimal value(const QString &text);

} // namespace stok_cell
