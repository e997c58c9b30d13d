/*
 * Fixed-point decimals held as a count of thousandths in a qint64. Sums, products and scaled
 * quotients are formed in 128-bit integers and brought back through narrow, which throws
 * std::overflow_error instead of wrapping. divRounded gives every rounding the same
 * half-away-from-zero rule. Text enters through parse, JSON through fromJsonNumber, and output is
 * built on digitsOf.
 */
#include "model/decimal.h"

#include "format.h"

#include <QLocale>

#include <cmath>
#include <limits>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace decimal {

namespace {

constexpr qint64 kScale = 1000;
constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();
// Fractions whose thousandths have at most 15 digits survive a double and its shortest JSON text.
constexpr qint64 kExactFraction = 999'999'999'999'999;
using Wide = __int128;

// The single way back to 64 bits; results beyond range throw and never wrap.
qint64 narrow(Wide v)
{
    if (v > kMax || v < kMin)
        throw std::overflow_error("Jumlah melebihi batas yang dapat dihitung");
    return qint64(v);
}

Decimal checked(Wide milli)
{
    return Decimal::fromMilli(narrow(milli));
}

// num ÷ den rounded half away from zero.
Wide divRounded(Wide num, Wide den)
{
    if (den == 0)
        throw std::domain_error("Pembagian dengan nol");
    // A positive divisor lets the remainder's sign follow num alone: 7 ÷ −2 becomes −7 ÷ 2, q =
    // −3, r = −1, and 2 × 1 ≥ 2 rounds to −4.
    if (den < 0) {
        num = -num;
        den = -den;
    }
    const Wide q = num / den;
    const Wide r = num % den;   // same sign as num
    if (2 * (r < 0 ? -r : r) >= den)
        return num < 0 ? q - 1 : q + 1;
    return q;
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Magnitude in thousandths as "whole" and "fraction" digit strings, fraction without trailing zeros.
std::pair<QString, QString> digitsOf(qint64 milli)
{
    // Negating as unsigned keeps the most negative qint64 representable. For −1050: m = 1050,
    // fraction "050" trimmed to "05", whole "1".
    const quint64 m = milli < 0 ? quint64(0) - quint64(milli) : quint64(milli);
    QString frac = QString::number(m % kScale).rightJustified(3, u'0');
    while (frac.endsWith(u'0'))
        frac.chop(1);
    return {QString::number(m / kScale), frac};
}

Decimal fromDouble(double value)
{
    if (!std::isfinite(value))
        throw std::overflow_error("Jumlah bukan bilangan hingga");
    // The shortest text that reads back as the same double is the decimal the sender wrote.
    const QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    // Parse fails here only for magnitudes too big for thousandths, such as 1e20.
    if (const auto d = Decimal::parse(text))
        return *d;
    throw std::overflow_error("Jumlah melebihi batas yang dapat dihitung");
}

} // namespace

Decimal Decimal::fromWhole(qint64 whole)
{
    return checked(Wide(whole) * kScale);
}

std::optional<Decimal> Decimal::parse(QStringView text, QChar point)
{
    text = text.trimmed();
    bool negative = false;
    if (!text.isEmpty() && (text.front() == u'-' || text.front() == u'+')) {
        negative = text.front() == u'-';
        text = text.mid(1);
    }
    Wide whole = 0;
    int wholeDigits = 0, fracDigits = 0;
    qint64 frac = 0;   // the first three decimals, in thousandths
    bool roundUp = false, seenPoint = false;
    for (const QChar c : text) {
        if (c == point && !seenPoint) {
            seenPoint = true;
            continue;
        }
        if (!isAsciiDigit(c))
            return std::nullopt;
        const int digit = c.unicode() - u'0';
        if (!seenPoint) {
            whole = whole * 10 + digit;
            if (whole > kMax)
                return std::nullopt;
            ++wholeDigits;
        } else {
            if (fracDigits < 3)
                frac = frac * 10 + digit;
            else if (fracDigits == 3)   // the fourth decimal decides; what follows cannot matter
                roundUp = digit >= 5;
            ++fracDigits;
        }
    }
    // A bare sign or a lone point has no digits and is rejected; "5." and ".5" pass.
    if (wholeDigits + fracDigits == 0)
        return std::nullopt;
    // Pads to thousandths and adds the rounding before the sign: "-1.2345" gives 234, the fourth
    // decimal 5 adds one, 1235, then −1235.
    for (int i = fracDigits; i < 3; ++i)
        frac *= 10;
    Wide milli = whole * kScale + frac + (roundUp ? 1 : 0);
    if (negative)
        milli = -milli;
    if (milli > kMax || milli < kMin)
        return std::nullopt;
    return Decimal::fromMilli(qint64(milli));
}

std::optional<Decimal> Decimal::parseQuantity(QStringView text)
{
    text = text.trimmed();
    if (text.isEmpty())
        return Decimal();
    qsizetype point = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Either separator is accepted and the one found is handed to parse; a second one of
        // either kind is rejected, so "1.234,5" is nullopt.
        if (text[i] == u'.' || text[i] == u',') {
            if (point >= 0)
                return std::nullopt;
            point = i;
        } else if (!isAsciiDigit(text[i])) {
            return std::nullopt;
        }
    }
    // Counts the characters after the point: "0,1234" has four and is rejected instead of rounded.
    if (point >= 0 && text.size() - point - 1 > 3)
        return std::nullopt;
    return parse(text, point >= 0 ? text[point] : QChar(u'.'));
}

std::optional<Decimal> Decimal::fromJsonNumber(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    // toInteger yields the sentinel for any number that is not an integer within qint64, so 2.5
    // and 1e20 both go to fromDouble; kMin itself also takes that path, where parse finds it out
    // of range and it throws.
    const qint64 sentinel = kMin;
    const qint64 whole = value.toInteger(sentinel);
    if (whole != sentinel)
        return fromWhole(whole);
    return fromDouble(value.toDouble());
}

Decimal Decimal::fromJson(const QJsonValue &value)
{
    try {
        if (value.isDouble())
            return *fromJsonNumber(value);
    } catch (const std::overflow_error &) {
        return {};
    }
    if (value.isString())
        return parse(value.toString()).value_or(Decimal());
    return {};
}

Decimal Decimal::fromJsonLenient(const QJsonValue &value)
{
    try {
        if (value.isDouble())
            return *fromJsonNumber(value);
        if (!value.isString())
            return {};
        QString text = value.toString().trimmed();
        text.replace(u',', u'.');
        if (const auto d = parse(text))
            return *d;
        // Catches forms parse refuses, such as an exponent: "1e3" becomes 1000 through fromDouble.
        bool ok = false;
        const double x = text.toDouble(&ok);
        return ok ? fromDouble(x) : Decimal();
    } catch (const std::overflow_error &) {
        return {};   // beyond what can be counted: unreadable, like any other
    }
}

QString Decimal::toPlain() const
{
    const auto [whole, frac] = digitsOf(_milli);
    return (_milli < 0 ? u"-"_s : QString()) + whole + (frac.isEmpty() ? QString() : u"."_s + frac);
}

QString Decimal::toId() const
{
    const auto [whole, frac] = digitsOf(_milli);
    return (_milli < 0 ? u"-"_s : QString()) + formatNumber(whole.toLongLong())
           + (frac.isEmpty() ? QString() : u","_s + frac);
}

QJsonValue Decimal::toJson() const
{
    if (isWhole())
        return QJsonValue(truncated());
    return QJsonValue(toDouble());
}

std::optional<QJsonValue> Decimal::toJsonExact() const
{
    // Whole values are always exact as JSON integers; only fractions beyond 15 digits of
    // thousandths are refused.
    if (!isWhole() && (_milli > kExactFraction || _milli < -kExactFraction))
        return std::nullopt;
    return toJson();
}

double Decimal::toDouble() const
{
    // Through the decimal text, so the double is the one nearest to the exact value.
    return toPlain().toDouble();
}

qint64 Decimal::truncated() const
{
    return _milli / kScale;
}

qint64 Decimal::rounded() const
{
    return qint64(divRounded(_milli, kScale));
}

qint64 Decimal::mulDivRounded(qint64 numerator, qint64 denominator) const
{
    // Both products fit in 128 bits, so only the quotient can overflow. 12.345 × 30 ÷ 100: 12345 ×
    // 30 = 370350 over 100000 is 3 remainder 70350, rounded to 4.
    return narrow(divRounded(Wide(_milli) * numerator, Wide(denominator) * kScale));
}

Decimal Decimal::abs() const
{
    return _milli < 0 ? -*this : *this;
}

Decimal Decimal::times(qint64 factor) const
{
    return checked(Wide(_milli) * factor);
}

Decimal operator+(Decimal a, Decimal b)
{
    return checked(Wide(a._milli) + b._milli);
}

Decimal operator-(Decimal a, Decimal b)
{
    return checked(Wide(a._milli) - b._milli);
}

Decimal operator-(Decimal a)
{
    return checked(-Wide(a._milli));
}

Decimal operator*(Decimal a, Decimal b)
{
    // 1.1 × 12500: 1100 × 12500000 = 13750000000 millionths, ÷ 1000 gives 13750 exactly; 0.001 ×
    // 0.5 rounds 0.0005 up to 0.001.
    return checked(divRounded(Wide(a._milli) * b._milli, kScale));   // millionths to thousandths
}

Decimal min(Decimal a, Decimal b)
{
    return b < a ? b : a;
}

Decimal max(Decimal a, Decimal b)
{
    return a < b ? b : a;
}

qint64 ratioRounded(Decimal a, Decimal b)
{
    // The scales cancel, so thousandths divide directly: 7.5 ÷ 2 is 7500 ÷ 2000, 3 remainder 1500,
    // rounded to 4.
    return narrow(divRounded(a.milli(), b.milli()));
}

} // namespace decimal
