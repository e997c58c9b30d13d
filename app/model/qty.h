#pragma once

// An exact decimal with three decimals, for purchase quantities and their totals: 1.1 × 12500 is
// 13750, where doubles give 13750.000000000002.

#include <QJsonValue>
#include <QString>

#include <compare>
#include <optional>

namespace qty {

class Qty
{
public:
    static constexpr int kDecimals = 3;
    static constexpr qint64 kScale = 1000;

    constexpr Qty() = default;
    static constexpr Qty fromThousandths(qint64 thousandths) { return Qty(thousandths); }
    static std::optional<Qty> fromWhole(qint64 whole);   // nullopt outside the range

    constexpr qint64 thousandths() const { return _m; }
    constexpr bool isWhole() const { return _m % kScale == 0; }

    // "." as the point, no grouping, no trailing zeros: "1.5", "-0.25", "13750".
    QString toString() const;
    // A whole value as an integer; a fraction as a number whose JSON text reads back as this value
    // exactly, which holds up to 15 significant digits: beyond that nullopt.
    std::optional<QJsonValue> toJson() const;

    friend constexpr auto operator<=>(Qty, Qty) = default;

private:
    constexpr explicit Qty(qint64 m) : _m(m) {}
    qint64 _m = 0;
};

// Digits with at most one "." or "," as the point and at most three decimals, blanks around it
// ignored; empty text is 0. Anything else (signs, exponents, grouping, letters) is nullopt, and so
// is a value outside the range.
std::optional<Qty> parse(const QString &text);

// Exact product with a whole number; nullopt when it leaves the range.
std::optional<Qty> times(Qty q, qint64 factor);

} // namespace qty
