/*
 * Implements the three-decimal quantity: building one from a whole number, its text and JSON
 * forms, parsing a typed quantity and multiplying by a whole factor. Values are kept as
 * thousandths, so 1.5 is 1500, and every step that could leave qint64 reports nullopt instead of
 * wrapping.
 */
#include "model/qty.h"

#include <limits>

using namespace Qt::StringLiterals;

namespace qty {

namespace {

constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();
// Fractions whose thousandths have at most 15 digits survive a double and its shortest JSON text.
constexpr qint64 kExactFraction = 999'999'999'999'999;

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

} // namespace

std::optional<Qty> Qty::fromWhole(qint64 whole)
{
    // Dividing the limits first keeps the check itself from overflowing; any whole above kMax /
    // 1000 is refused.
    if (whole > kMax / kScale || whole < kMin / kScale)
        return std::nullopt;
    return Qty(whole * kScale);
}

QString Qty::toString() const
{
    // Magnitude in unsigned arithmetic, so the most negative value has one too.
    const quint64 mag = _m < 0 ? 0 - quint64(_m) : quint64(_m);
    // For −1250: magnitude 1250, whole part 1, remainder "250" padded to three digits, then
    // stripped to "25", giving "-1.25"; a remainder of 5 pads to "005" first.
    QString out = (_m < 0 ? u"-"_s : QString()) + QString::number(mag / kScale);
    QString frac = QString::number(mag % kScale).rightJustified(kDecimals, u'0');
    while (frac.endsWith(u'0'))
        frac.chop(1);
    if (!frac.isEmpty())
        out += u'.' + frac;
    return out;
}

std::optional<QJsonValue> Qty::toJson() const
{
    if (isWhole())
        return QJsonValue(_m / kScale);
    // Past this limit a fraction is refused rather than rounded by the double.
    if (_m > kExactFraction || _m < -kExactFraction)
        return std::nullopt;
    return QJsonValue(double(_m) / double(kScale));
}

std::optional<Qty> parse(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return Qty();
    qint64 whole = 0;
    qint64 frac = 0;
    int fracDigits = 0;
    bool point = false;
    bool anyDigit = false;
    for (QChar c : t) {
        if (c == u'.' || c == u',') {
            if (point)
                return std::nullopt;
            point = true;
        } else if (isDigit(c)) {
            anyDigit = true;
            const int d = c.unicode() - u'0';
            if (point) {
                if (++fracDigits > Qty::kDecimals)
                    return std::nullopt;
                frac = frac * 10 + d;
            } else {
                // Checking before multiplying keeps whole × 10 + d inside qint64.
                if (whole > (kMax - d) / 10)
                    return std::nullopt;
                whole = whole * 10 + d;
            }
        } else {
            return std::nullopt;
        }
    }
    if (!anyDigit)
        return std::nullopt;
    // Scales the fraction to thousandths: "2.5" reads frac 5 with one digit and becomes 500.
    for (int i = fracDigits; i < Qty::kDecimals; ++i)
        frac *= 10;
    const std::optional<Qty> w = Qty::fromWhole(whole);
    if (!w || w->thousandths() > kMax - frac)
        return std::nullopt;
    return Qty::fromThousandths(w->thousandths() + frac);
}

std::optional<Qty> times(Qty q, qint64 factor)
{
    qint64 out = 0;
    if (__builtin_mul_overflow(q.thousandths(), factor, &out))
        return std::nullopt;
    return Qty::fromThousandths(out);
}

} // namespace qty
