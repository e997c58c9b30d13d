#pragma once

// Pure logic of the employees tab and the pay dialog: the pay breakdown with checked arithmetic,
// the lenient reads of a profile row, the money field's edit rule, search and sort, and the
// layout rules of the card grid and the dialog. No widgets, no I/O.

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QSize>
#include <QString>

#include <optional>

namespace pay {

// What the admin types, all whole rupiah except `absen`, a count.
struct PayInput
{
    qint64 mato = 0;          // M, mato points
    qint64 nilaiPerMata = 0;  // V, value of one mato
    qint64 pinjaman = 0;      // P
    qint64 bonMakan = 0;      // BM
    qint64 bonGudang = 0;     // BG
    qint64 absen = 0;         // N, absences
    qint64 potAbsen = 0;      // PA, deduction per absence
    qint64 uangServis = 0;    // S
};

// Each quantity is absent when it does not fit a signed 64-bit integer.
struct PayBreakdown
{
    std::optional<qint64> pendapatan;     // M × V
    std::optional<qint64> totalPinjaman;  // P + BM + BG
    std::optional<qint64> totalPotAbsen;  // N × PA
    std::optional<qint64> hasil;          // M × V − P − BM − BG − N × PA
    std::optional<qint64> totalHasil;     // hasil + S
    std::optional<qint64> totalMingguan;  // M × V + S
    // Every quantity fits, so the breakdown may be stored.
    bool complete() const;
};

PayBreakdown breakdown(const PayInput &in);

// Absent → 0; an integer as it is; a fraction rounded half away from zero; a text read as an
// integer (0 when it is not one); anything else, or a number beyond 64 bits, 0.
qint64 asInt(const QJsonValue &v);
// Absent → the empty text; a text as it is; anything else its text form.
QString asStr(const QJsonValue &v);

// A field's digits as an integer (every other character dropped, the minus sign too); 0 when
// there are none or they do not fit.
qint64 toInt(const QString &text);

// "Rp " and the rounded value with "." between groups of three, the minus before the digits
// ("Rp -123.456"): the card's take-home.
QString fmtRupiah(double value);

// A money field: its text and caret.
struct FieldValue
{
    QString text;
    int caret = 0;
    bool operator==(const FieldValue &) const = default;
};
// The money field's edit rule: the new text's digits in the app-wide money form, caret at the
// end; empty when no digit is left; the old value kept when the digits would not fit 64 bits.
FieldValue rupiahEdit(const FieldValue &oldValue, const FieldValue &newValue);
// A field's text put into the money form ("" when it holds no digit); unchanged when its digits
// do not fit 64 bits.
QString moneyText(const QString &text);

// The rows whose `nama` contains the search (any letter case), ordered by `skor_mato` (absent: 0),
// highest first or lowest first; equal points keep the order they came in.
QList<QJsonObject> searchAndSort(const QJsonArray &rows, const QString &search, bool highestFirst);

// The card grid of the tab for the width the list gets.
struct CardGrid
{
    int columns = 1;
    int spacing = 16;
    int sideMargin = 10;
    int cardHeight = 204;
};
CardGrid cardGrid(int width);

// The dialog's bounds for a window; two columns when its body is wide enough.
struct DialogSize
{
    bool phone = false;
    int maxWidth = 720;
    double maxHeightShare = 0.88;   // of the window's height
};
DialogSize dialogSize(QSize window);
bool dialogTwoColumns(int bodyWidth, bool phone);

} // namespace pay
