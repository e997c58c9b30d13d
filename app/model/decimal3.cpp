#include "model/decimal3.h"

#include <QLocale>

#include <cmath>
#include <limits>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kScale = 1000;
using Wide = __int128;

qint64 narrow(Wide v)
{
    if (v > std::numeric_limits<qint64>::max() || v < std::numeric_limits<qint64>::min())
        throw std::overflow_error("Jumlah melebihi batas yang dapat dihitung");
    return qint64(v);
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// num ÷ den rounded half away from zero.
Wide divRounded(Wide num, Wide den)
{
    if (den == 0)
        throw std::domain_error("Pembagian dengan nol");
    // A positive divisor lets the remainder's sign follow num: −7 ÷ 2 gives q = −3, r = −1,
    // rounded to −4.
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

} // namespace

Decimal3 Decimal3::fromWhole(qint64 whole)
{
    return Decimal3(narrow(Wide(whole) * kScale));
}

std::optional<Decimal3> Decimal3::parse(QStringView text)
{
    qsizetype i = 0;
    bool negative = false;
    // The sign must come first; a blank anywhere stops i short of the end and fails.
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    Wide whole = 0;
    int wholeDigits = 0;
    for (; i < text.size() && isAsciiDigit(text[i]); ++i, ++wholeDigits) {
        whole = whole * 10 + (text[i].unicode() - u'0');
        if (whole > Wide(std::numeric_limits<qint64>::max()))
            return std::nullopt;
    }
    Wide frac = 0;   // the first four decimals, the fourth deciding the rounding
    int fracDigits = 0;
    if (i < text.size() && text[i] == u'.') {
        // Digits past the fourth are read but ignored, since the fourth alone decides rounding.
        for (++i; i < text.size() && isAsciiDigit(text[i]); ++i, ++fracDigits) {
            const int d = text[i].unicode() - u'0';
            if (fracDigits < 4)
                frac = frac * 10 + d;
        }
    }
    // Rejects stray characters and text without digits, such as "", "-" or ".".
    if (i != text.size() || wholeDigits + fracDigits == 0)
        return std::nullopt;
    // Pads to four decimals, then drops the fourth: "1.2" is 2000, so 200 thousandths; "0.0005" is
    // 5, so 0 plus one after rounding.
    for (int k = fracDigits; k < 4; ++k)
        frac *= 10;
    Wide milli = whole * kScale + frac / 10;
    if (frac % 10 >= 5)   // the dropped tail is at least half a thousandth; what follows cannot matter
        ++milli;
    if (negative)
        milli = -milli;
    // The lower bound is −max, so the most negative qint64 is never produced here.
    if (milli > Wide(std::numeric_limits<qint64>::max()) || milli < -Wide(std::numeric_limits<qint64>::max()))
        return std::nullopt;
    return Decimal3(qint64(milli));
}

Decimal3 Decimal3::fromDouble(double value)
{
    if (!std::isfinite(value))
        throw std::overflow_error("Jumlah bukan bilangan hingga");
    // The shortest text that reads back as the same double is the decimal the sender wrote.
    const QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    if (const auto d = parse(text))
        return *d;
    throw std::overflow_error("Jumlah melebihi batas yang dapat dihitung");
}

std::optional<Decimal3> Decimal3::fromJson(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    // toInteger returns the sentinel for anything not an exact qint64, so fractions and huge
    // numbers go through fromDouble, which throws when parse finds them too big.
    const qint64 sentinel = std::numeric_limits<qint64>::min();
    const qint64 whole = value.toInteger(sentinel);
    if (whole != sentinel)
        return fromWhole(whole);
    return fromDouble(value.toDouble());
}

Decimal3 Decimal3::lenient(const QJsonValue &value)
{
    try {
        if (value.isDouble())
            return *fromJson(value);
        if (!value.isString())
            return {};
        QString text = value.toString().trimmed();
        text.replace(u',', u'.');
        if (const auto d = parse(text))
            return *d;
        bool ok = false;
        const double x = text.toDouble(&ok);
        return ok ? fromDouble(x) : Decimal3();
    } catch (const std::exception &) {
        return {};   // beyond what can be counted: unreadable, like any other
    }
}

qint64 Decimal3::truncated() const
{
    return _milli / kScale;
}

qint64 Decimal3::rounded() const
{
    return qint64(divRounded(_milli, kScale));
}

double Decimal3::toDouble() const
{
    // Through the decimal text, so the double is the one nearest to the exact value.
    return toString().toDouble();
}

QJsonValue Decimal3::toJson() const
{
    if (isWhole())
        return QJsonValue(truncated());
    return QJsonValue(toDouble());
}

QString Decimal3::toString() const
{
    const Wide m = _milli;
    // The 128-bit magnitude keeps the most negative qint64 representable; −500 gives "0", then
    // "500" trimmed to "5", so "-0.5".
    const Wide mag = m < 0 ? -m : m;
    QString out = QString::number(qint64(mag / kScale));
    if (const int frac = int(mag % kScale)) {
        QString digits = u"%1"_s.arg(frac, 3, 10, QChar(u'0'));
        while (digits.endsWith(u'0'))
            digits.chop(1);
        out += u'.' + digits;
    }
    return m < 0 ? u'-' + out : out;
}

Decimal3 Decimal3::abs() const
{
    return _milli < 0 ? -*this : *this;
}

Decimal3 Decimal3::operator-() const
{
    return Decimal3(narrow(-Wide(_milli)));
}

Decimal3 Decimal3::operator+(Decimal3 other) const
{
    return Decimal3(narrow(Wide(_milli) + other._milli));
}

Decimal3 Decimal3::operator-(Decimal3 other) const
{
    return Decimal3(narrow(Wide(_milli) - other._milli));
}

qint64 Decimal3::mulDivRounded(qint64 numerator, qint64 denominator) const
{
    // 12.345 × 30 ÷ 100 is 370350 ÷ 100000 in thousandths, 3 remainder 70350, rounded to 4; only
    // the quotient can overflow.
    return narrow(divRounded(Wide(_milli) * numerator, Wide(denominator) * kScale));
}

qint64 ratioRounded(Decimal3 a, Decimal3 b)
{
    return narrow(divRounded(a.milli(), b.milli()));
}
