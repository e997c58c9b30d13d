#pragma once
// Exact amounts with three decimal places (rupiah and thousandths of a rupiah), so sums and
// differences carry no binary residue: 1.000.000 − 13.750,123 is 986.249,877, not 986249.87699….
// Arithmetic that leaves the 64-bit range of thousandths throws std::overflow_error.

#include <QJsonValue>
#include <QString>
#include <QStringView>

#include <compare>
#include <optional>

class Decimal3
{
public:
    constexpr Decimal3() = default;
    static constexpr Decimal3 fromMilli(qint64 milli) { return Decimal3(milli); }
    static Decimal3 fromWhole(qint64 whole);

    // Plain decimal text: optional sign, digits, optional "." and digits ("-13750.123", "7", ".5").
    // More than three decimals are rounded half away from zero. nullopt for anything else.
    static std::optional<Decimal3> parse(QStringView text);
    // A number as the backend sends it: whole numbers exactly, fractions by their shortest decimal
    // form. nullopt for a value that is not a number.
    static std::optional<Decimal3> fromJson(const QJsonValue &value);
    static Decimal3 fromDouble(double value);
    // The reports' lenient reading: numbers as they are; text trimmed and parsed (either "." or ","
    // as the point, an exponent allowed); anything else, unreadable text included, 0.
    static Decimal3 lenient(const QJsonValue &value);

    constexpr qint64 milli() const { return _milli; }
    qint64 truncated() const;   // whole rupiah toward zero
    qint64 rounded() const;     // whole rupiah, halves away from zero
    bool isWhole() const { return _milli % 1000 == 0; }
    double toDouble() const;
    // Whole values as JSON integers; fractions as doubles, exact for magnitudes below 10^12.
    QJsonValue toJson() const;
    QString toString() const;   // "986249.877", "-0.5", "12"

    Decimal3 abs() const;
    Decimal3 operator-() const;
    Decimal3 operator+(Decimal3 other) const;
    Decimal3 operator-(Decimal3 other) const;
    Decimal3 &operator+=(Decimal3 other) { return *this = *this + other; }
    Decimal3 &operator-=(Decimal3 other) { return *this = *this - other; }
    // round(this × numerator ÷ denominator) to whole rupiah, halves away from zero, with one
    // rounding at the end; throws on a zero denominator or a result beyond 64 bits.
    qint64 mulDivRounded(qint64 numerator, qint64 denominator) const;

    constexpr bool operator==(const Decimal3 &) const = default;
    constexpr auto operator<=>(const Decimal3 &) const = default;

private:
    constexpr explicit Decimal3(qint64 milli) : _milli(milli) {}
    qint64 _milli = 0;
};

// round(a ÷ b) to whole rupiah, halves away from zero; throws when b is 0.
qint64 ratioRounded(Decimal3 a, Decimal3 b);
