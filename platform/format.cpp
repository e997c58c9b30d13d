/*
 * Formats money, plain numbers, dates and timestamps as the app shows and stores them, and reads
 * money fields and backend values back. Numbers are grouped in threes with "." by one digit loop.
 * That loop appears again in formatNumber(double) and groupDigits. The sign is handled apart from
 * the digits, so a minus can sit before "Rp". Dates use "yyyy-MM-dd" for exchange and the
 * Indonesian locale for display. Change stamps move forward a millisecond at a time until they
 * match none already taken.
 */
#include "format.h"


#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

QLocale idLocale()
{
    return QLocale(QLocale::Indonesian, QLocale::Indonesia);
}

namespace {

// Groups the decimal digits of a magnitude with "." (no locale lookup: the pattern is fixed).
QString groupMagnitude(quint64 magnitude)
{
    const QString digits = QString::number(magnitude);
    QString out;
    out.reserve(digits.size() + digits.size() / 3);
    // lead counts the digits before the first dot, and a dot goes before each later index where i
    // - lead is a multiple of three. For 1234567, lead is 1 and dots go before indexes 1 and 4,
    // giving "1.234.567". For 123456, lead is 0 and the i > 0 test keeps a dot off the front,
    // giving "123.456".
    const qsizetype lead = digits.size() % 3;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i > 0 && (i - lead) % 3 == 0)
            out += u'.';
        out += digits.at(i);
    }
    return out;
}

quint64 magnitudeOf(qint64 v)
{
    // -INT64_MIN does not fit qint64; the unsigned negation does.
    return v < 0 ? quint64(0) - quint64(v) : quint64(v);
}

} // namespace

QString formatRupiah(qint64 amount)
{
    return (amount < 0 ? u"-Rp "_s : u"Rp "_s) + groupMagnitude(magnitudeOf(amount));
}

QString formatRupiahReal(double amount)
{
    if (!std::isfinite(amount))
        return u"Rp 0"_s;
    const double r = std::round(amount);
    // The bound sits just under the qint64 limit of about 9.22e18, so qint64(r) below stays in
    // range. Larger values are grouped from the double, still with the sign before "Rp". For
    // 1234.5, the rounded 1235 gives "Rp 1.235".
    if (r >= 9.2e18 || r <= -9.2e18)
        return (r < 0 ? u"-Rp "_s : u"Rp "_s) + formatNumber(std::fabs(r));
    return formatRupiah(qint64(r));
}

QString formatNumber(qint64 value)
{
    return (value < 0 ? u"-"_s : QString()) + groupMagnitude(magnitudeOf(value));
}

QString formatNumber(int value)
{
    return formatNumber(qint64(value));
}

QString formatNumber(double value)
{
    if (std::isnan(value))
        return u"NaN"_s;
    if (std::isinf(value))
        return value < 0 ? u"-∞"_s : u"∞"_s;
    // Three decimals at most, rounded half away from zero, trailing zeros dropped.
    const QString fixed = QString::number(std::fabs(value), 'f', 3);
    qsizetype point = fixed.indexOf(u'.');
    QString intPart = fixed.left(point);
    QString frac = fixed.mid(point + 1);
    while (frac.endsWith(u'0'))
        frac.chop(1);
    QString grouped;
    const qsizetype lead = intPart.size() % 3;
    for (qsizetype i = 0; i < intPart.size(); ++i) {
        if (i > 0 && (i - lead) % 3 == 0)
            grouped += u'.';
        grouped += intPart.at(i);
    }
    // A value that shows as zero at three decimals drops its minus sign: -0.0004 gives "0.000" and
    // so "0". For -1234.5, "1234.500" splits into "1.234" and "5", giving "-1.234,5".
    const bool zero = grouped == u"0"_s && frac.isEmpty();
    return (value < 0 && !zero ? u"-"_s : QString()) + grouped + (frac.isEmpty() ? QString() : u","_s + frac);
}

QString groupDigits(const QString &text)
{
    QString digits;
    for (QChar c : text)
        if (c >= u'0' && c <= u'9')
            digits += c;
    // One digit always stays, so "000" gives "0" and "0012345" gives "12.345".
    while (digits.size() > 1 && digits.startsWith(u'0'))
        digits.remove(0, 1);
    if (digits.isEmpty())
        return {};
    QString out;
    const qsizetype lead = digits.size() % 3;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i > 0 && (i - lead) % 3 == 0)
            out += u'.';
        out += digits.at(i);
    }
    return out;
}

std::optional<qint64> parseGroupedDigits(const QString &text)
{
    QString digits;
    for (QChar c : text) {
        // Dots and whitespace are skipped wherever they stand, so "12.34" reads as 1234. A minus
        // sign, a comma or a letter rejects the whole text.
        if (c >= u'0' && c <= u'9')
            digits += c;
        else if (c != u'.' && !c.isSpace())
            return std::nullopt;
    }
    if (digits.isEmpty())
        return qint64(0);
    bool ok = false;
    const qint64 v = digits.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

double lenientNumber(const QJsonValue &value)
{
    if (value.isDouble())
        return value.toDouble();
    if (value.isString())
        return lenientNumber(QVariant(value.toString()));
    return 0;
}

double lenientNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble();
    case QMetaType::QString: {
        const QString s = value.toString().trimmed();
        bool ok = false;
        // Whole numbers are tried first. "1.234" fails that parse and is then read as the decimal
        // 1.234, not as thousands.
        const qint64 i = s.toLongLong(&ok);
        if (ok)
            return double(i);
        QString d = s;
        d.replace(u',', u'.');
        const double x = d.toDouble(&ok);
        return ok && std::isfinite(x) ? x : 0;
    }
    default:
        return 0;
    }
}

QString isoDate(const QDate &date)
{
    return date.toString(u"yyyy-MM-dd"_s);
}

QDate dayOfIsoText(QStringView text)
{
    // The plain form read by hand; anything else, or a day that does not exist, goes to Qt's parser.
    const auto digitsAt = [text](qsizetype from, qsizetype count) {
        int value = 0;
        for (qsizetype i = from; i < from + count; ++i) {
            const char16_t c = text[i].unicode();
            if (c < u'0' || c > u'9')
                return -1;
            value = value * 10 + (c - u'0');
        }
        return value;
    };
    if (text.size() == 10 && text[4] == u'-' && text[7] == u'-') {
        const int year = digitsAt(0, 4), month = digitsAt(5, 2), day = digitsAt(8, 2);
        // year > 0 also rejects year 0. A day that does not exist, such as "2024-02-30", leaves d
        // invalid and falls through to Qt's parser.
        if (year > 0 && month >= 0 && day >= 0) {
            const QDate d(year, month, day);
            if (d.isValid())
                return d;
        }
    }
    return QDate::fromString(text.toString(), u"yyyy-MM-dd"_s);
}

QString isoLocalDateTime(const QDateTime &local)
{
    return local.toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s);
}

QString distinctStamp(const QVariantList &taken, const QDateTime &now)
{
    const auto clashes = [&taken](const QDateTime &at) {
        for (const QVariant &t : taken) {
            const QDateTime other = QDateTime::fromString(t.toString(), Qt::ISODateWithMs);
            if (other.isValid() && other == at)
                return true;
        }
        return false;
    };
    QDateTime at = now;
    // Each step moves on a millisecond and checks every taken stamp again. If now ends in .123 and
    // both .123 and .124 are taken, the result ends in .125.
    while (clashes(at))
        at = at.addMSecs(1);
    return isoLocalDateTime(at);
}

QString formatTanggal(const QDate &date, const QString &pattern)
{
    return idLocale().toString(date, pattern);
}

QString formatTanggalWaktu(const QDateTime &dt, const QString &pattern)
{
    return idLocale().toString(dt, pattern);
}
