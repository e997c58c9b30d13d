#pragma once
// Pure logic of the income-per-mato input: the period's sums, the shares and the value of one mato
// with one rounding each, the percentage field's rule, the day count and its badge, and the stored
// row. No widgets, no I/O.

#include "model/decimal.h"
#include "model/period.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace income_mato {

using decimal::Decimal;

// The period's net profit: each `total_laba_bersih` read as a decimal, 0 when it is no number.
Decimal sumLabaBersih(const QJsonArray &labaBersihRows);
// The business's mato points: each `skor_mato` truncated, 0 when missing; throws when one is
// present but not a number.
qint64 sumMato(const QJsonArray &profileRows);

// The amounts of the stored row, each rounded once (halves away from zero) from the exact sum L:
// a share is round(p × L / 100), income_per_mato is round(bagian_karyawan / total_mato), 0 when
// there is no mato.
struct Shares
{
    qint64 totalLabaBersih = 0;
    qint64 bagianKaryawan = 0;
    qint64 bagianDireksi = 0;
    qint64 totalMato = 0;
    qint64 incomePerMato = 0;
    bool operator==(const Shares &) const = default;
};
Shares shares(Decimal labaBersih, int pctKaryawan, qint64 totalMato);

// What the screen shows, in whole rupiah, each rounded once from the exact value: the two shares
// as stored, and one mato as p × L ÷ (100 × mato) (3 at 50 % over 4 mato is 0,375, shown Rp 0).
struct Figures
{
    qint64 bagianKaryawan = 0;
    qint64 bagianPemilik = 0;
    qint64 incomePerMato = 0;
    bool operator==(const Figures &) const = default;
};
Figures figures(Decimal labaBersih, int pctKaryawan, qint64 totalMato);

// The owner's percentage field after the user typed `typed`: the whole number read from it (0 when
// unreadable), clamped to 0 … 100, and the text the field must show instead when it differs.
struct PctField
{
    int pemilik = 0;
    std::optional<QString> replaceText;
    bool operator==(const PctField &) const = default;
};
PctField pctFieldEdit(const QString &typed);

// Whole calendar days from start to end, both counted; none when a bound is unset. Calendar dates,
// so a month with a change to or from summer time still counts its days.
std::optional<qint64> rangeDays(const QDate &start, const QDate &end);
inline constexpr qint64 kMinimalDays = 30;
// "Rentang aktif: 31 hari • minimal 30 hari"; green from 30 days on, orange below.
QString rangeBadgeText(qint64 days);
inline bool rangeBadgeOk(qint64 days)
{
    return days >= kMinimalDays;
}

// The input's chips: "all" from 1 January 2024 (the first day its pickers offer) to today, "month"
// and "100" (today and the 99 calendar days before it).
QDate firstDate();
const period::Presets &presets();

// The notice both income-per-mato pages show once per run, each counting its own: the title and
// its paragraphs, the first of them bold.
inline const QString kNoticeTitle = QStringLiteral("Catatan Income per Mato");
const QStringList &noticeParagraphs();

// One row of income_per_mato for the period s to e.
QJsonObject incomeRow(const QString &idUsaha, const QDate &s, const QDate &e, const Shares &shares,
                      const QDateTime &createdAt);

// The arguments of simpan_income_per_mato for that row: its save ID, and the highest row ID of the
// business read before the save (0 for none), under which a newer overlapping row refuses it.
QJsonObject simpanArgs(const QJsonObject &row, const QString &idSimpan, qint64 versi);
// Whether two rows store the same thing, whenever they were built.
bool sameSave(const QJsonObject &a, const QJsonObject &b);

} // namespace income_mato
