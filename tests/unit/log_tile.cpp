/*
 * Data-driven Qt Test cases for the log tile model. formatWaktu turns timestamp text into a day,
 * month-abbreviation, year and time display, and hands back unparseable or impossible input
 * unchanged. tileOf maps a JSON row onto a Tile, and title joins two of its fields with an en
 * dash. metricsFor(isCompact(width)) picks smaller sizes below a 600 px width. Each slot reads the
 * rows of its _data twin through QFETCH.
 */
#include "model/log_tile.h"

#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace log_tile;

// Needed so Tile can be a QTest::addColumn type and be read back by QFETCH.
Q_DECLARE_METATYPE(log_tile::Tile)

class LogTileTest : public QObject
{
    Q_OBJECT

private slots:
    void formatsWaktu_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("shown");
        QTest::newRow("ISO with T") << u"2025-08-03T10:00:00"_s << u"03 Agu 2025 10:00:00"_s;
        // Fraction digits of any length are cut, not rounded: .999 still shows second 59.
        QTest::newRow("six fraction digits") << u"2025-08-03T10:00:00.123456"_s << u"03 Agu 2025 10:00:00"_s;
        QTest::newRow("three fraction digits") << u"2025-12-31T23:59:59.999"_s << u"31 Des 2025 23:59:59"_s;
        QTest::newRow("space instead of T") << u"2025-01-09 07:05:04"_s << u"09 Jan 2025 07:05:04"_s;
        QTest::newRow("database text with microseconds") << u"2025-05-20 08:30:15.250001"_s << u"20 Mei 2025 08:30:15"_s;
        // The offset and Z suffix are ignored, not converted, so the written wall-clock time is
        // what shows.
        QTest::newRow("offset kept as written") << u"2025-08-03T10:00:00+07:00"_s << u"03 Agu 2025 10:00:00"_s;
        QTest::newRow("UTC kept as written") << u"2025-08-03T22:15:00Z"_s << u"03 Agu 2025 22:15:00"_s;
        // Missing seconds are shown as :00.
        QTest::newRow("no seconds") << u"2025-03-01T09:30"_s << u"01 Mar 2025 09:30:00"_s;
        QTest::newRow("not a date") << u"kemarin sore"_s << u"kemarin sore"_s;
        // Out-of-range days and hours are rejected rather than rolled over, so the input text
        // comes back as it was.
        QTest::newRow("impossible day") << u"2025-02-30T10:00:00"_s << u"2025-02-30T10:00:00"_s;
        QTest::newRow("impossible hour") << u"2025-02-03T25:00:00"_s << u"2025-02-03T25:00:00"_s;
        // A null string gives a null string.
        QTest::newRow("empty") << QString() << QString();
    }
    void formatsWaktu()
    {
        QFETCH(QString, input);
        QFETCH(QString, shown);
        QCOMPARE(formatWaktu(input), shown);
    }

    void tileTexts_data()
    {
        QTest::addColumn<QJsonObject>("row");
        QTest::addColumn<Tile>("tile");
        QTest::addColumn<QString>("title");
        QTest::newRow("full row")
            << QJsonObject{{u"id"_s, 7}, {u"aktivitas"_s, u"Login"_s}, {u"halaman"_s, u"Auth"_s},
                           {u"detail"_s, u"User Sari masuk"_s}, {u"waktu"_s, u"2025-08-03T10:00:00"_s}}
            << Tile{u"7"_s, u"Login"_s, u"Auth"_s, u"User Sari masuk"_s, u"03 Agu 2025 10:00:00"_s}
            << u"Login \u2013 Auth"_s;
        // A null detail and an absent waktu both become null strings; a text id passes through,
        // while the numeric id 7 above becomes "7".
        QTest::newRow("null detail and missing waktu")
            << QJsonObject{{u"id"_s, u"a1"_s}, {u"aktivitas"_s, u"Hapus"_s}, {u"halaman"_s, u"Laporan"_s},
                           {u"detail"_s, QJsonValue::Null}}
            << Tile{u"a1"_s, u"Hapus"_s, u"Laporan"_s, QString(), QString()} << u"Hapus \u2013 Laporan"_s;
        // With every key missing, the title keeps its separator and spaces, so empty parts are
        // never skipped.
        QTest::newRow("empty row") << QJsonObject{} << Tile{} << u" \u2013 "_s;
    }
    void tileTexts()
    {
        QFETCH(QJsonObject, row);
        QFETCH(Tile, tile);
        QFETCH(QString, title);
        QCOMPARE(tileOf(row), tile);
        // Qualified because the fetched local named title hides the function.
        QCOMPARE(log_tile::title(tileOf(row)), title);
    }

    void compactBelow600_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("padding");
        QTest::addColumn<int>("titlePx");
        QTest::addColumn<int>("detailPx");
        QTest::addColumn<int>("gap");
        QTest::newRow("390") << 390 << 12 << 15 << 13 << 6;
        // 599 is the widest compact width and 600 the first wide one.
        QTest::newRow("599") << 599 << 12 << 15 << 13 << 6;
        QTest::newRow("600") << 600 << 14 << 16 << 14 << 8;
        QTest::newRow("1280") << 1280 << 14 << 16 << 14 << 8;
    }
    void compactBelow600()
    {
        QFETCH(int, width);
        const Metrics m = metricsFor(isCompact(width));
        QTEST(m.padding, "padding");
        QTEST(m.titlePx, "titlePx");
        QTEST(m.detailPx, "detailPx");
        QTEST(m.gap, "gap");
        // The time size is 12 px in both modes.
        QCOMPARE(m.timePx, 12);
    }
};

QTEST_APPLESS_MAIN(LogTileTest)
#include "log_tile.moc"
