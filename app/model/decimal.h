#pragma once

// Exact decimal numbers with three places for money, stock and purchase quantities: sums such as
// 2.2 - 1 stay 1.2 and 1.1 × 12500 stays 13750, where doubles drift. No I/O.

#include <QJsonValue>
#include <QString>
#include <QStringView>

#include <compare>
#include <optional>

namespace decimal {

// A value in thousandths, held in 64 bits (about ±9.2 × 10^15). Arithmetic whose result would
// leave that range throws std::overflow_error: an amount is never clamped or wrapped.
class Decimal final
{
public:
    constexpr Decimal() = default;
    constexpr Decimal(int whole) : _milli(qint64(whole) * 1000) {}   // NOLINT: 0, 1 and friends read as numbers
    static Decimal fromWhole(qint64 whole);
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
    // A quantity as typed: digits with at most one "." or "," as the point and at most three
    // decimals, blanks around it ignored; empty text is 0. Anything else (signs, exponents,
    // grouping, letters, a fourth decimal) is nullopt, and so is a value out of range.
    static std::optional<Decimal> parseQuantity(QStringView text);

    // A JSON number as the backend sends it: whole numbers exactly, fractions by their shortest
    // decimal form. nullopt for a value that is not a number; throws when it is out of range.
    static std::optional<Decimal> fromJsonNumber(const QJsonValue &value);
    // A stock value read from the backend: a number as fromJsonNumber, text parsed with "." as the
    // point, anything else (absent, null, other text, a number out of range) 0.
    static Decimal fromJson(const QJsonValue &value);
    // The reports' lenient reading: numbers as fromJsonNumber; text trimmed and read with either
    // "." or "," as the point, an exponent allowed; anything else, out of range included, 0.
    static Decimal fromJsonLenient(const QJsonValue &value);

    // "12", "-6", "2.5", "0.125": no grouping, no trailing zeros.
    QString toPlain() const;
    // The "id_ID" decimal pattern: "." groups thousands, "," before the decimals ("1.234,5").
    QString toId() const;
    // Whole values as JSON integers; fractions as the nearest double, exact in JSON text while
    // the thousandths have at most 15 digits.
    QJsonValue toJson() const;
    // toJson, or nullopt for a fraction whose JSON text would not read back as this value.
    std::optional<QJsonValue> toJsonExact() const;
    // The double nearest to the value.
    double toDouble() const;

    constexpr bool isZero() const { return _milli == 0; }
    constexpr bool isPositive() const { return _milli > 0; }
    constexpr bool isNegative() const { return _milli < 0; }
    constexpr bool isWhole() const { return _milli % 1000 == 0; }
    qint64 truncated() const;   // whole units toward zero
    qint64 rounded() const;     // whole units, halves away from zero
    // round(this × numerator ÷ denominator) to whole units, halves away from zero, with one
    // rounding at the end; throws std::domain_error on a zero denominator.
    qint64 mulDivRounded(qint64 numerator, qint64 denominator) const;

    Decimal abs() const;
    // The exact product with a whole number, which may itself lie beyond the range of a Decimal
    // (0.001 × 9 × 10^18).
    Decimal times(qint64 factor) const;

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
// round(a ÷ b) to whole units, halves away from zero; throws std::domain_error when b is 0.
qint64 ratioRounded(Decimal a, Decimal b);

} // namespace decimal
