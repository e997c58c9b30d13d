/*
 * Computes income per mato: profit rows are summed leniently and mato scores strictly, then the
 * profit is split by the employee percentage with half-away-from-zero rounding. shares feeds
 * figures and the row that incomeRow builds and simpanArgs wraps with a save id and version.
 */
#include "model/income_mato.h"

#include "format.h"

#include <algorithm>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace income_mato {

Decimal sumLabaBersih(const QJsonArray &labaBersihRows)
{
    Decimal sum;
    // A row without the field, or that is not an object, adds 0; a sum beyond range throws.
    for (const QJsonValue &row : labaBersihRows)
        sum += Decimal::fromJsonLenient(row.toObject().value(u"total_laba_bersih"));
    return sum;
}

qint64 sumMato(const QJsonArray &profileRows)
{
    Decimal sum;
    for (const QJsonValue &row : profileRows) {
        const QJsonValue v = row.toObject().value(u"skor_mato");
        // Absent or null scores are skipped and any other non-number throws. Each score is
        // truncated before summing: 2.9 and 3.9 give 5.
        if (v.isNull() || v.isUndefined())
            continue;
        const auto d = Decimal::fromJsonNumber(v);
        if (!d)
            throw std::runtime_error("skor_mato bukan angka");
        sum += Decimal::fromWhole(d->truncated());
    }
    return sum.truncated();
}

Shares shares(Decimal labaBersih, int pctKaryawan, qint64 totalMato)
{
    Shares s;
    // Each part is rounded on its own, so they need not add up: 5 at 50% gives 3 and 3 against a
    // total of 5.
    s.totalLabaBersih = labaBersih.rounded();
    s.bagianKaryawan = labaBersih.mulDivRounded(pctKaryawan, 100);
    s.bagianDireksi = labaBersih.mulDivRounded(100 - pctKaryawan, 100);
    s.totalMato = totalMato;
    // Divides the already-rounded employee share; zero or negative mato gives 0.
    s.incomePerMato = totalMato < 1 ? 0 : Decimal::fromWhole(s.bagianKaryawan).mulDivRounded(1, totalMato);
    return s;
}

Figures figures(Decimal labaBersih, int pctKaryawan, qint64 totalMato)
{
    const Shares s = shares(labaBersih, pctKaryawan, totalMato);
    qint64 perMato = 0;
    if (totalMato >= 1) {
        qint64 den = 0;
        if (__builtin_mul_overflow(totalMato, qint64(100), &den))
            throw std::overflow_error("Total mato melebihi batas yang dapat dihitung");
        // One rounding from the raw profit, so it may differ from incomePerMato: 5 at 50% over 2
        // mato is 1.25, so 1, while shares gives 3 ÷ 2, so 2.
        perMato = labaBersih.mulDivRounded(pctKaryawan, den);
    }
    return Figures{s.bagianKaryawan, s.bagianDireksi, perMato};
}

PctField pctFieldEdit(const QString &typed)
{
    bool ok = false;
    const qint64 read = typed.toLongLong(&ok);
    // Unreadable text becomes 0 and values are clamped to 0–100. Replacement text is given only
    // when it differs: "150" gives "100", "07" gives "7" and "" gives "0".
    const int n = ok ? int(std::clamp<qint64>(read, 0, 100)) : 0;
    const QString text = QString::number(n);
    return PctField{n, text == typed ? std::nullopt : std::optional<QString>(text)};
}

std::optional<qint64> rangeDays(const QDate &start, const QDate &end)
{
    if (!start.isValid() || !end.isValid())
        return std::nullopt;
    // Both ends count, so a single day is 1.
    return start.daysTo(end) + 1;
}

QString rangeBadgeText(qint64 days)
{
    return u"Rentang aktif: "_s + QString::number(days) + u" hari • minimal 30 hari"_s;
}

QDate firstDate()
{
    return QDate(2024, 1, 1);
}

const period::Presets &presets()
{
    // The "100" preset starts 99 days back, so with today it spans 100 days.
    static const period::Presets table{
        {u"all"_s, u"Semua Data"_s, [](QDate today) { return period::Period{firstDate(), today}; }},
        {u"month"_s, u"Bulan Ini"_s, [](QDate today) { return period::monthOf(today); }},
        {u"100"_s, u"100 Hari Terakhir"_s, [](QDate today) { return period::Period{today.addDays(-99), today}; }},
    };
    return table;
}

const QStringList &noticeParagraphs()
{
    static const QStringList texts{
        u"Perhitungan Income per Mato idealnya memakai rentang MINIMAL 1 bulan."_s,
        u"Jika rentang < 30 hari, angka yang tampil hanya indikatif (untuk gambaran saja)."_s,
        u"Saran: pilih filter “Bulan Ini” atau atur rentang tanggal ≥ 1 bulan."_s,
    };
    return texts;
}

QJsonObject incomeRow(const QString &idUsaha, const QDate &s, const QDate &e, const Shares &shares,
                      const QDateTime &createdAt)
{
    return QJsonObject{{u"id_usaha"_s, idUsaha},
                       {u"tanggal_awal"_s, isoDate(s)},
                       {u"tanggal_akhir"_s, isoDate(e)},
                       {u"total_laba_bersih"_s, shares.totalLabaBersih},
                       {u"bagian_karyawan"_s, shares.bagianKaryawan},
                       {u"bagian_direksi"_s, shares.bagianDireksi},
                       {u"total_mato"_s, shares.totalMato},
                       {u"income_per_mato"_s, shares.incomePerMato},
                       {u"created_at"_s, isoLocalDateTime(createdAt)}};
}

QJsonObject simpanArgs(const QJsonObject &row, const QString &idSimpan, qint64 versi)
{
    QJsonObject args;
    for (auto it = row.begin(); it != row.end(); ++it)
        args.insert(u"p_"_s + it.key(), it.value());
    args.insert(u"p_id_simpan"_s, idSimpan);
    args.insert(u"p_versi"_s, versi);
    return args;
}

bool sameSave(const QJsonObject &a, const QJsonObject &b)
{
    QJsonObject x = a, y = b;
    // created_at is dropped, so two rows that differ only in their timestamp count as the same
    // save.
    x.remove(u"created_at"_s);
    y.remove(u"created_at"_s);
    return x == y;
}

} // namespace income_mato
