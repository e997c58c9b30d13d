/*
 * Computes the pay dialog's breakdown with overflow-checked 64-bit arithmetic, reads profile-row
 * values leniently, formats and edits money texts, filters and orders the employee rows, and sizes
 * the card grid and the dialog. The unnamed helpers carry an absent value through every step, so
 * one overflow leaves absent each quantity built on it rather than wrapping. Money texts pass
 * through digitsOf and then parseGroupedDigits, whose empty result the callers treat as digits
 * that do not fit.
 */
#include "pay.h"

#include "format.h"

#include <QJsonDocument>
#include <QVariant>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace pay {

namespace {

using Checked = std::optional<qint64>;

// Each helper returns nullopt when either operand is already absent or the compiler's overflow
// builtin reports a wrapped result, so absence propagates through chained calls.
Checked add(Checked a, Checked b)
{
    qint64 r = 0;
    if (!a || !b || __builtin_add_overflow(*a, *b, &r))
        return std::nullopt;
    return r;
}

Checked sub(Checked a, Checked b)
{
    qint64 r = 0;
    if (!a || !b || __builtin_sub_overflow(*a, *b, &r))
        return std::nullopt;
    return r;
}

Checked mul(Checked a, Checked b)
{
    qint64 r = 0;
    if (!a || !b || __builtin_mul_overflow(*a, *b, &r))
        return std::nullopt;
    return r;
}

// Keeps only ASCII 0 to 9 and drops signs, dots and every other character, so "-1.500" gives
// "1500".
QString digitsOf(const QString &text)
{
    QString d;
    for (QChar c : text)
        if (c >= u'0' && c <= u'9')
            d += c;
    return d;
}

} // namespace

bool PayBreakdown::complete() const
{
    return pendapatan && totalPinjaman && totalPotAbsen && hasil && totalHasil && totalMingguan;
}

PayBreakdown breakdown(const PayInput &in)
{
    PayBreakdown b;
    b.pendapatan = mul(in.mato, in.nilaiPerMata);
    b.totalPinjaman = add(add(in.pinjaman, in.bonMakan), in.bonGudang);
    b.totalPotAbsen = mul(in.absen, in.potAbsen);
    // Subtracting each deduction in turn, rather than totalPinjaman, keeps hasil present when P +
    // BM + BG overflows but the running difference does not: with M × V = 10, P = the qint64
    // maximum and BM = 1, totalPinjaman is absent, yet hasil is 10 − max − 1, which fits.
    b.hasil = sub(sub(sub(sub(b.pendapatan, in.pinjaman), in.bonMakan), in.bonGudang), b.totalPotAbsen);
    b.totalHasil = add(b.hasil, in.uangServis);
    b.totalMingguan = add(b.pendapatan, in.uangServis);
    return b;
}

qint64 asInt(const QJsonValue &v)
{
    if (v.isString()) {
        bool ok = false;
        const qint64 n = v.toString().trimmed().toLongLong(&ok);
        return ok ? n : 0;
    }
    if (!v.isDouble())
        return 0;
    const QVariant var = v.toVariant();
    // A value Qt holds as a 64-bit integer comes back exactly; only a double is rounded,
    // std::round taking 2.5 to 3 and −2.5 to −3.
    if (var.typeId() == QMetaType::LongLong)
        return var.toLongLong();
    const double r = std::round(v.toDouble());
    // 2^63 is the first double beyond qint64.
    if (!std::isfinite(r) || r >= 9223372036854775808.0 || r < -9223372036854775808.0)
        return 0;
    return qint64(r);
}

QString asStr(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return {};
    case QJsonValue::String:
        return v.toString();
    case QJsonValue::Bool:
        return v.toBool() ? u"true"_s : u"false"_s;
    case QJsonValue::Double: {
        const QVariant var = v.toVariant();
        if (var.typeId() == QMetaType::LongLong)
            return QString::number(var.toLongLong());
        return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    }
    return {};
}

qint64 toInt(const QString &text)
{
    return parseGroupedDigits(digitsOf(text)).value_or(0);
}

QString fmtRupiah(double value)
{
    if (!std::isfinite(value))
        return u"Rp 0"_s;
    return u"Rp "_s + formatNumber(std::round(value));
}

QString moneyText(const QString &text)
{
    const QString digits = digitsOf(text);
    if (digits.isEmpty())
        return {};
    const auto amount = parseGroupedDigits(digits);
    return amount ? formatRupiah(*amount) : text;
}

FieldValue rupiahEdit(const FieldValue &oldValue, const FieldValue &newValue)
{
    const QString digits = digitsOf(newValue.text);
    if (digits.isEmpty())
        return {};
    const auto amount = parseGroupedDigits(digits);
    if (!amount)
        return oldValue;   // past 64 bits: the keystroke is refused
    const QString shown = formatRupiah(*amount);
    // The caret goes to the end of the reformatted text because the group dots added or removed
    // shift any earlier position.
    return {shown, int(shown.size())};
}

QList<QJsonObject> searchAndSort(const QJsonArray &rows, const QString &search, bool highestFirst)
{
    // An empty search keeps every row, since every name contains the empty needle.
    const QString needle = search.toLower();
    QList<QJsonObject> kept;
    for (const QJsonValue &row : rows) {
        const QJsonObject o = row.toObject();
        if (asStr(o.value(u"nama"_s)).toLower().contains(needle))
            kept.append(o);
    }
    auto points = [](const QJsonObject &o) { return lenientNumber(o.value(u"skor_mato"_s)); };
    std::stable_sort(kept.begin(), kept.end(), [&](const QJsonObject &a, const QJsonObject &b) {
        return highestFirst ? points(a) > points(b) : points(a) < points(b);
    });
    return kept;
}

CardGrid cardGrid(int width)
{
    if (width < 600)
        return {2, 12, 16, 168};
    // Each column takes 216 px after 4 px are set aside: a 1000 px list gives (1000 − 4) / 216 = 4
    // columns.
    return {std::max(1, (width - 4) / 216), 16, 10, 204};
}

DialogSize dialogSize(QSize window)
{
    DialogSize d;
    d.phone = window.width() < 600;
    d.maxWidth = d.phone ? 360 : window.width() >= 1024 ? 920 : 720;
    d.maxHeightShare = d.phone ? 0.80 : 0.88;
    return d;
}

bool dialogTwoColumns(int bodyWidth, bool phone)
{
    return !phone && bodyWidth >= 760;
}

} // namespace pay
