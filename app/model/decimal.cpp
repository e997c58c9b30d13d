#include "model/decimal.h"

#include "format.h"

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace decimal {

namespace {

constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();

Decimal clamped(__int128 milli)
{
    if (milli > kMax)
        return Decimal::fromMilli(kMax);
    if (milli < kMin)
        return Decimal::fromMilli(kMin);
    return Decimal::fromMilli(qint64(milli));
}

// Magnitude in thousandths as "whole" and "fraction" digit strings, fraction without trailing zeros.
std::pair<QString, QString> digitsOf(qint64 milli)
{
    const quint64 m = milli < 0 ? quint64(0) - quint64(milli) : quint64(milli);
    QString frac = QString::number(m % 1000).rightJustified(3, u'0');
    while (frac.endsWith(u'0'))
        frac.chop(1);
    return {QString::number(m / 1000), frac};
}

} // namespace

Decimal Decimal::whole(qint64 value)
{
    return clamped(__int128(value) * 1000);
}

std::optional<Decimal> Decimal::parse(QStringView text, QChar point)
{
    text = text.trimmed();
    bool negative = false;
    if (!text.isEmpty() && (text.front() == u'-' || text.front() == u'+')) {
        negative = text.front() == u'-';
        text = text.mid(1);
    }
    __int128 whole = 0;
    int wholeDigits = 0, fracDigits = 0;
    qint64 frac = 0;   // the first three decimals, in thousandths
    bool roundUp = false, seenPoint = false;
    for (const QChar c : text) {
        if (c == point && !seenPoint) {
            seenPoint = true;
            continue;
        }
        if (c < u'0' || c > u'9')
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
            else if (fracDigits == 3)
                roundUp = digit >= 5;
            ++fracDigits;
        }
    }
    if (wholeDigits + fracDigits == 0)
        return std::nullopt;
    for (int i = fracDigits; i < 3; ++i)
        frac *= 10;
    __int128 milli = whole * 1000 + frac + (roundUp ? 1 : 0);
    if (negative)
        milli = -milli;
    if (milli > kMax || milli < kMin)
        return std::nullopt;
    return Decimal::fromMilli(qint64(milli));
}

Decimal Decimal::fromJson(const QJsonValue &value)
{
    if (value.isDouble()) {
        const double milli = std::round(value.toDouble() * 1000);
        if (!std::isfinite(milli) || milli >= 9.2e18 || milli <= -9.2e18)
            return {};
        return Decimal::fromMilli(qint64(milli));
    }
    if (value.isString())
        return parse(value.toString()).value_or(Decimal());
    return {};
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
    if (_milli % 1000 == 0)
        return QJsonValue(qint64(_milli / 1000));
    return QJsonValue(double(_milli) / 1000);
}

Decimal operator+(Decimal a, Decimal b)
{
    return clamped(__int128(a._milli) + b._milli);
}

Decimal operator-(Decimal a, Decimal b)
{
    return clamped(__int128(a._milli) - b._milli);
}

Decimal operator-(Decimal a)
{
    return clamped(-__int128(a._milli));
}

Decimal operator*(Decimal a, Decimal b)
{
    const __int128 micro = __int128(a._milli) * b._milli;   // millionths
    const __int128 half = micro < 0 ? -500 : 500;
    return clamped((micro + half) / 1000);
}

Decimal min(Decimal a, Decimal b)
{
    return b < a ? b : a;
}

Decimal max(Decimal a, Decimal b)
{
    return a < b ? b : a;
}

} // namespace decimal
