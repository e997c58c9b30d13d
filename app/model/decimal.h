#pragma once

// Exact decimal numbers with three places for stock quantities and values: sums such as
// 2.2 - 1 stay 1.2, where doubles drift. No I/O.

#include <QJsonValue>
#include <QString>
#include <QStringView>

#include <compare>
#include <optional>

namespace decimal {

// A value in thousandths, held in 64 bits (about ±9.2 × 10^15). Sums, differences and products
// that would leave that range stop at its ends.
class Decimal final
{
public:
    constexpr Decimal() = default;
    constexpr Decimal(int whole) : _milli(qint64(whole) * 1000) {}   // NOLINT: 0, 1 and friends read as numbers
    static Decimal whole(qint64 value);
    static constexpr Decimal fromMilli(qint64 milli)
    {
        Decimal d;
        d._milli = milli;
        return d;
    }
    constexpr qint64 milli() const { return _milli; }

    // "12", "-3.5", "+0.125", ".5", "5." with `point` as the one separator, surrounding blanks
    // ignored. Digits past the third decimal are rounded half away from zero. nullopt for any other
    // text or a value out of range.
    static std::optional<Decimal> parse(QStringView text, QChar point = u'.');
    // A value read from the backend: a number as it is (rounded to three places), text parsed with
    // "." as the point, anything else (absent, null, other text) 0.
    static Decimal fromJson(const QJsonValue &value);

    // "12", "-6", "2.5", "0.125": no grouping, no trailing zeros.
    QString toPlain() const;
    // The "id_ID" decimal pattern: "." groups thousands, "," before the decimals ("1.234,5").
    QString toId() const;
    // A JSON number of the same value (exact in JSON text up to about 9 × 10^12).
    QJsonValue toJson() const;

    constexpr bool isZero() const { return _milli == 0; }
    constexpr bool isPositive() const { return _milli > 0; }
    constexpr bool isNegative() const { return _milli < 0; }

    friend Decimal operator+(Decimal a, Decimal b);
    friend Decimal operator-(Decimal a, Decimal b);
    friend Decimal operator-(Decimal a);
    // Rounded half away from zero to three places.
    friend Decimal operator*(Decimal a, Decimal b);
    Decimal &operator+=(Decimal b) { return *this = *this + b; }
    Decimal &operator-=(Decimal b) { return *this = *this - b; }

    friend constexpr bool operator==(Decimal a, Decimal b) = default;
    friend constexpr std::strong_ordering operator<=>(Decimal a, Decimal b) = default;

private:
    qint64 _milli = 0;
};

Decimal min(Decimal a, Decimal b);
Decimal max(Decimal a, Decimal b);

} // namespace decimal
