/*
 * Serves the stock report page. parseLines reads the report answer into Lines. These feed the
 * table: headers, baseWidths and cellTexts are parallel lists of seven columns. They also feed the
 * totals, the selection checks and the deletion payloads. Presets give the period chips, and
 * categoryEntries with keptCategory keep the category choice valid. pdfDocument assembles a
 * ReportPdf from the same texts the page shows. The remaining functions build the refusal,
 * confirmation and log texts.
 */
#include "model/stok_report.h"

#include "format.h"

#include <QJsonObject>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace stok_report {

namespace {

QString textOf(const QJsonValue &v)
{
    // Only JSON strings give text; a number, null or missing value gives an empty string.
    return v.isString() ? v.toString() : QString();
}

QString periodText(const QDate &start, const QDate &end)
{
    return dateText(start) + u" s/d "_s + dateText(end);
}

} // namespace

QList<Line> parseLines(const QJsonArray &answer)
{
    QList<Line> lines;
    lines.reserve(answer.size());
    for (const QJsonValue &v : answer) {
        const QJsonObject o = v.toObject();
        lines.append(Line{textOf(o.value(u"id_bahan"_s)), textOf(o.value(u"nama_bahan"_s)),
                          textOf(o.value(u"satuan"_s)), Decimal::fromJson(o.value(u"awal"_s)),
                          Decimal::fromJson(o.value(u"beli"_s)), Decimal::fromJson(o.value(u"ambil"_s)),
                          Decimal::fromJson(o.value(u"stok_akhir"_s)), Decimal::fromJson(o.value(u"total_harga"_s))});
    }
    return lines;
}

const period::Presets &presets()
{
    // Calendar days, not seconds: a daylight-saving change never moves a day in or out.
    static const period::Presets table{
        {u"all"_s, u"Semua Data"_s, [](QDate today) { return period::Period{period::pickerFirstDate(), today}; }},
        {u"month"_s, u"Bulan Ini"_s, [](QDate today) { return period::monthOf(today); }},
        {u"7"_s, u"7 Hari"_s, [](QDate today) { return period::Period{today.addDays(-6), today}; }},
        {u"30"_s, u"30 Hari"_s, [](QDate today) { return period::Period{today.addDays(-29), today}; }},
    };
    return table;
}

const QStringList &headers()
{
    // The order must match cellTexts, baseWidths and the PDF alignments, all seven entries long.
    static const QStringList h{u"Nama"_s,       u"Awal"_s,        u"Beli"_s,  u"Ambil"_s,
                               u"Stok Akhir"_s, u"Total Harga"_s, u"Satuan"_s};
    return h;
}

const QList<int> &baseWidths()
{
    static const QList<int> w{220, 130, 130, 130, 150, 170, 140};
    return w;
}

QStringList cellTexts(const Line &line)
{
    return {line.namaBahan,   line.awal.toId(),       line.beli.toId(), line.ambil.toId(),
            line.akhir.toId(), line.totalHarga.toId(), line.satuan};
}

QStringList categoryEntries(const QJsonArray &answer)
{
    QStringList names;
    for (const QJsonValue &v : answer) {
        // A set of text comes as bare strings or, from some servers, as one-field objects.
        const QJsonValue value = v.isObject() && v.toObject().size() == 1 ? *v.toObject().begin() : v;
        const QString name = textOf(value).trimmed();
        // Names are trimmed first, so padded copies merge; the duplicate check is exact and
        // case-sensitive.
        if (!name.isEmpty() && !names.contains(name))
            names.append(name);
    }
    // The comparison is case-sensitive, so "Telur" sorts before "beras". The all-categories entry
    // is prepended afterwards and so always comes first.
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return QString::compare(a, b, Qt::CaseSensitive) < 0; });
    names.prepend(kSemuaKategori);
    return names;
}

std::optional<QString> keptCategory(const QStringList &entries, const std::optional<QString> &selected)
{
    // A selection survives a refresh only while the new entries still list it.
    if (selected && entries.contains(*selected))
        return selected;
    return std::nullopt;
}

std::optional<QString> kategoriFilter(const QString &selected)
{
    if (selected == kSemuaKategori)
        return std::nullopt;
    return selected;
}

QStringList selectableIds(const QList<Line> &lines)
{
    QStringList ids;
    for (const Line &l : lines)
        if (!l.id.isEmpty())
            ids.append(l.id);
    return ids;
}

bool allSelected(const QList<Line> &lines, const QSet<QString> &selected)
{
    const QStringList ids = selectableIds(lines);
    // No selectable line gives false, so an empty table never shows as fully selected.
    return !ids.isEmpty() && std::all_of(ids.cbegin(), ids.cend(), [&](const QString &id) { return selected.contains(id); });
}

Totals totals(const QList<Line> &lines)
{
    Totals t;
    // Total harga is left out of the totals; only the four quantities add up.
    for (const Line &l : lines) {
        t.awal += l.awal;
        t.beli += l.beli;
        t.ambil += l.ambil;
        t.akhir += l.akhir;
    }
    return t;
}

QString dateText(const QDate &day)
{
    return formatTanggal(day, u"d MMM yyyy"_s);
}

QString kodeUsahaText(const QString &idUsaha)
{
    return u"Kode Usaha: "_s + idUsaha;
}

QString kategoriText(const QString &kategori)
{
    return u"Kategori: "_s + kategori;
}

QString periodeText(const QDate &start, const QDate &end)
{
    return u"Periode: "_s + periodText(start, end);
}

QString totalsText(const Totals &t)
{
    return u"Awal: "_s + t.awal.toId() + u"   Beli: "_s + t.beli.toId() + u"   Ambil: "_s + t.ambil.toId()
           + u"   Akhir: "_s + t.akhir.toId();
}

QString pdfFileName(const QDateTime &now)
{
    // The name carries the second of export, so two exports within one second share a name.
    return u"Laporan_ALPB_"_s + now.toString(u"yyyyMMdd_HHmmss"_s) + u".pdf"_s;
}

ReportPdf pdfDocument(const QString &idUsaha, const QString &kategori, const QDate &start, const QDate &end,
                      const QList<Line> &lines)
{
    ReportPdf pdf;
    pdf.title = kPdfTitle;
    pdf.runningHeader = false;
    pdf.footer = false;
    ReportPdfLine title;
    title.text = kPdfTitle;
    title.fontSize = 18;
    title.bold = true;
    title.right = kodeUsahaText(idUsaha);
    title.spaceAfter = 6;
    ReportPdfLine kategoriLine;
    kategoriLine.text = kategoriText(kategori);
    ReportPdfLine periodeLine;
    periodeLine.text = periodeText(start, end);
    pdf.lead = {title, kategoriLine, periodeLine};
    pdf.leadSpaceAfter = 12;

    ReportPdfTable &t = pdf.table;
    t.header = headers();
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    // Seven alignments, one per header: name left, numbers right, unit centred. Cells reuse the
    // same list.
    t.headerAlignment = {left, right, right, right, right, right, Qt::AlignCenter};
    t.cellAlignment = t.headerAlignment;
    for (const Line &l : lines)
        t.rows.append(cellTexts(l));
    t.headerFontSize = 12;
    t.cellFontSize = 10;
    t.cellPadding = 5;
    t.borderWidth = 0;
    t.headerMinHeight = 24;
    t.rowMinHeight = 22;
    t.sharesFromContent = true;

    ReportPdfBox box;
    box.label = u"Total  "_s;
    // The box totals every passed line, selected or not.
    box.text = totalsText(totals(lines));
    pdf.box = box;
    return pdf;
}

std::optional<QString> exportRefusal(const std::optional<QString> &kategori, const std::optional<QDate> &start,
                                     const std::optional<QDate> &end, bool hasLines)
{
    // Checks run in order and the first failure is the message: category, then both dates, then
    // data.
    if (!kategori || kategori->isEmpty())
        return u"Pilih kategori terlebih dahulu"_s;
    if (!start || !end)
        return u"Pilih rentang tanggal terlebih dahulu"_s;
    if (!hasLines)
        return u"Tidak ada data untuk diexport"_s;
    return std::nullopt;
}

QString deleteSelectedQuestion(qsizetype count)
{
    return QString::number(count) + u" data akan dihapus permanen."_s;
}

QString deleteAllQuestion(const QDate &start, const QDate &end, const QString &kategori)
{
    return u"Semua data pada periode "_s + periodText(start, end) + u" ("_s + kategori + u") akan dihapus permanen."_s;
}

QString deleteSelectedLogDetail(qsizetype count, const QDate &start, const QDate &end, const QString &kategori)
{
    return u"Delete Selected | Jumlah: "_s + QString::number(count) + u" | Periode: "_s + periodText(start, end)
           + u" | Kategori: "_s + kategori;
}

QString deleteAllLogDetail(const QDate &start, const QDate &end, const QString &kategori)
{
    return u"Delete All | Periode: "_s + periodText(start, end) + u" | Kategori: "_s + kategori;
}

QJsonArray deletionLines(const QList<Line> &lines, const std::optional<QSet<QString>> &ids)
{
    QJsonArray out;
    for (const Line &l : lines) {
        // With no ID set, every line goes, including those without an ID; with a set, only lines
        // it names.
        if (ids && !ids->contains(l.id))
            continue;
        out.append(QJsonObject{{u"id_bahan"_s, l.id},
                               {u"awal"_s, l.awal.toPlain()},
                               {u"beli"_s, l.beli.toPlain()},
                               {u"ambil"_s, l.ambil.toPlain()},
                               {u"stok_akhir"_s, l.akhir.toPlain()},
                               {u"total_harga"_s, l.totalHarga.toPlain()}});
    }
    return out;
}

} // namespace stok_report
