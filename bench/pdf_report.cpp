// The report PDF helper writing a 1,000-row bordered table against LibreOffice converting the
// same rows from CSV.   bench_pdf_report --out DIR [--runs R] [--tiny]

#include "bench_util.h"
#include "pdf/report_pdf.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    // With --tiny the LibreOffice reference is skipped, so a run needs only the helper.
    const bool tiny = args.contains(u"--tiny"_s);
    const int runs = bench::intArg(args, u"--runs"_s, 5);
    const QString out = bench::strArg(args, u"--out"_s, QDir::tempPath());
    const int rowCount = 1000;

    ReportPdf report;
    report.title = u"Laporan Transaksi"_s;
    report.headerRight = u"Periode: 01 Jan 2022 - 31 Des 2026"_s;
    report.table.header = {u"Tanggal"_s, u"Penjualan"_s, u"Beban Usaha"_s, u"Laba Kotor"_s, u"Keterangan"_s};
    QString csv = report.table.header.join(u',') + u'\n';
    for (int i = 0; i < rowCount; ++i) {
        // Laba Kotor is Penjualan minus Beban Usaha on every row: i = 0 gives 1000000 - 200000 =
        // 800000, and i = 999 gives 1136863 - 210989 = 925874 (137 - 11 = 126 per day). No value
        // holds a comma, so joining with commas gives valid CSV.
        const QStringList row{QDate(2022, 1, 1).addDays(i).toString(u"dd/MM/yyyy"_s),
                              u"Rp %1"_s.arg(1000000 + i * 137), u"Rp %1"_s.arg(200000 + i * 11),
                              u"Rp %1"_s.arg(800000 + i * 126), u"Catatan hari ke-%1"_s.arg(i + 1)};
        report.table.rows.append(row);
        csv += row.join(u',') + u'\n';
    }

    bench::Samples helper;
    QByteArray pdf;
    // Each run renders the whole table again; only the last run's bytes are kept and written once
    // below.
    for (int run = 0; run < runs; ++run)
        helper.add(bench::timeMs([&] { pdf = renderReportPdf(report); }));
    QFile file(out + u"/bench_report.pdf"_s);
    // A failed open or a short write ends the run with 1 before LibreOffice is timed.
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size())
        return 1;

    bench::Samples office;
    const QString soffice = QStandardPaths::findExecutable(u"soffice"_s);
    // Integer division rounds the size down, e.g. 250000 bytes shows as 244 KiB.
    QString note = QString::number(rowCount) + u" rows, "_s + QString::number(pdf.size() / 1024) + u" KiB"_s;
    if (!soffice.isEmpty() && !tiny) {
        QFile csvFile(out + u"/bench_report.csv"_s);
        if (!csvFile.open(QIODevice::WriteOnly))
            return 1;
        csvFile.write(csv.toUtf8());
        csvFile.close();
        // LibreOffice keeps its user profile under the output directory, so the first untimed
        // start below builds it there.
        const QString profile = u"-env:UserInstallation=file://"_s + out + u"/lo-profile"_s;
        auto convert = [&] {
            QProcess p;
            p.start(soffice, {profile, u"--headless"_s, u"--convert-to"_s, u"pdf"_s, u"--outdir"_s, out,
                              csvFile.fileName()});
            // Each conversion waits at most 120 s.
            p.waitForFinished(120000);
        };
        convert();   // the first start builds LibreOffice's profile; not what is measured
        for (int run = 0; run < runs; ++run)
            office.add(bench::timeMs(convert));
    } else {
        // The office samples stay empty here, but B5 is still reported.
        note += u"; LibreOffice reference skipped"_s;
    }
    bench::report(u"B5"_s, u"report PDF helper, 1,000-row bordered table"_s, u"ms"_s, helper,
                  u"libreoffice --headless --convert-to pdf (CSV)"_s, office, note);
    return 0;
}
