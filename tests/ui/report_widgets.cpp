// The shared report looks: column widths of the wide table, its header moving with its body,
// select mode's extra column, clicks on header, cards and action icons; the filter bar, the
// range picker and the select-mode bar; the header's labels and sort arrows.
#include "widget/period_filter_bar.h"
#include "widget/range_picker_dialog.h"
#include "widget/report_table_model.h"
#include "widget/selection_bar.h"
#include "widget/wide_table.h"
#include "widget/date_pill.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QCalendarWidget>
#include <QTest>

namespace {

// The base widths add up to 1100, the width at which they fit exactly.
const QList<qreal> kBase{180, 180, 180, 180, 260, 120};

// Six data columns behind the select column; the last holds two action icons.
QStandardItemModel *makeModel(QObject *parent, int rows)
{
    // Column 0 is the select-mode check column, columns 1 to 5 hold text, and column 6 holds the
    // action icons.
    auto *m = new QStandardItemModel(rows, 7, parent);
    for (int r = 0; r < rows; ++r) {
        m->setData(m->index(r, 0), Qt::Unchecked, Qt::CheckStateRole);
        for (int c = 1; c < 6; ++c)
            m->setData(m->index(r, c), QStringLiteral("r%1c%2").arg(r).arg(c));
        // Each action is a map with an id, an icon and a tip; detail comes before edit.
        m->setData(m->index(r, 6),
                   QVariantList{QVariantMap{{"id", "detail"}, {"icon", QIcon()}, {"tip", "Lihat Detail"}},
                                QVariantMap{{"id", "edit"}, {"icon", QIcon()}, {"tip", "Edit Keterangan"}}},
                   WideTable::ActionsRole);
    }
    return m;
}

} // namespace

class ReportWidgetsTest : public QObject
{
    Q_OBJECT

private slots:
    void columnWidths_data()
    {
        QTest::addColumn<qreal>("available");
        QTest::addColumn<QList<int>>("widths");
        // 700 is below the 1100 sum, so the widths are not shrunk; the table scrolls instead.
        QTest::newRow("narrow keeps the base widths") << qreal(700) << QList<int>{180, 180, 180, 180, 260, 120};
        QTest::newRow("exactly the sum") << qreal(1100) << QList<int>{180, 180, 180, 180, 260, 120};
        // Extra room is shared in proportion: 2200 is twice 1100, so each width doubles.
        QTest::newRow("twice as wide, every column alike") << qreal(2200) << QList<int>{360, 360, 360, 360, 520, 240};
        // 1210 is 1.1 times 1100: 180 becomes 198, 260 becomes 286 and 120 becomes 132, which
        // again sums to 1210.
        QTest::newRow("a little wider") << qreal(1210) << QList<int>{198, 198, 198, 198, 286, 132};
    }
    void columnWidths()
    {
        QFETCH(qreal, available);
        QFETCH(QList<int>, widths);
        QCOMPARE(scaleColumnWidths(kBase, available), widths);
    }

    void headerAndBodyScrollAsOne()
    {
        QWidget window;
        auto *table = new WideTable(kBase, &window);
        table->setModel(makeModel(table, 5));
        // 700 is narrower than the 1100 of base widths, so a horizontal scroll range must appear.
        window.resize(700, 500);
        table->resize(700, 500);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // Narrow: base widths, and there is something to scroll.
        QCOMPARE(table->columnWidth(0), 180);
        QCOMPARE(table->columnWidth(4), 260);
        QScrollBar *bar = table->horizontalScrollBar();
        QVERIFY(bar->isVisible());
        QVERIFY(bar->maximum() > 0);

        // Moving the body moves the header to the same offset.
        bar->setValue(150);
        QCOMPARE(table->header()->offset(), 150);
        // The body cell of view column 2 and header section 2 must start at the same x after the
        // scroll.
        const QPoint bodyCell = table->view()->visualRect(table->view()->model()->index(0, 2)).topLeft();
        QCOMPARE(table->header()->sectionViewportPosition(2), bodyCell.x());

        // Wide: the columns stretch until the table fills the box, nothing scrolls.
        table->resize(2400, 500);
        // Polled, because the new widths are applied after the resize is handled rather than at
        // once.
        QTRY_VERIFY(table->columnWidth(0) > 180);
        int sum = 0;
        for (int c = 0; c < 6; ++c)
            sum += table->columnWidth(c);
        // Six widths rounded to whole pixels can fall short of the viewport by at most 5 pixels,
        // and may never exceed it.
        QVERIFY(sum <= table->view()->viewport()->width());
        QVERIFY(sum > table->view()->viewport()->width() - 6);
        QCOMPARE(bar->maximum(), 0);

        // Select mode puts a 54-wide column in front.
        QVERIFY(table->view()->isColumnHidden(0));
        table->setSelectMode(true);
        QVERIFY(!table->view()->isColumnHidden(0));
        // view()->columnWidth counts the select column as 0, while table->columnWidth above counts
        // only the data columns.
        QCOMPARE(table->view()->columnWidth(0), WideTable::kSelectColumnWidth);
        // The scroll range grows by the 54-wide column: its width plus the data widths, minus the
        // viewport width.
        QTRY_COMPARE(bar->maximum(), table->view()->columnWidth(0) + sum - table->view()->viewport()->width());
    }

    void clicksReachTheirTargets()
    {
        WideTable table(kBase);
        table.setModel(makeModel(&table, 3));
        // Wider than the 1100 sum, so nothing scrolls and every section's position is stable for
        // the clicks.
        table.resize(1300, 400);
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        QSignalSpy header(&table, &WideTable::headerClicked);
        QSignalSpy rows(&table, &WideTable::rowClicked);
        QSignalSpy actions(&table, &WideTable::actionTriggered);
        QSignalSpy menu(&table, &WideTable::headerMenuRequested);

        QHeaderView *head = table.header();
        // The x of the middle of header section 2, used by the click and the long press below.
        const int x = head->sectionViewportPosition(2) + head->sectionSize(2) / 2;
        QTest::mouseClick(head->viewport(), Qt::LeftButton, {}, QPoint(x, head->height() / 2));
        QCOMPARE(header.size(), 1);
        QCOMPARE(header[0][0].toInt(), 1);   // counted without the select column

        // A long press opens the menu and is not a tap.
        QTest::mousePress(head->viewport(), Qt::LeftButton, {}, QPoint(x, head->height() / 2));
        QTRY_COMPARE(menu.size(), 1);
        QTest::mouseRelease(head->viewport(), Qt::LeftButton, {}, QPoint(x, head->height() / 2));
        QCOMPARE(menu[0][0].toInt(), 1);
        QCOMPARE(header.size(), 1);

        QWidget *vp = table.view()->viewport();
        const QRect cell = table.view()->visualRect(table.view()->model()->index(1, 3));
        QTest::mouseClick(vp, Qt::LeftButton, {}, cell.center());
        QCOMPARE(rows.size(), 1);
        // The row signal carries the model row of the clicked cell, here 1.
        QCOMPARE(rows[0][0].toInt(), 1);

        // Row 2, column 5 counted without the select column, which is model column 6 holding the
        // two icons.
        const QRect edit = table.actionRect(2, 5, "edit");
        const QRect detail = table.actionRect(2, 5, "detail");
        // The rects must be non-empty and disjoint so each click below lands on exactly one icon.
        QVERIFY(!edit.isEmpty() && !detail.isEmpty() && !edit.intersects(detail));
        QTest::mouseClick(vp, Qt::LeftButton, {}, edit.center());
        QTest::mouseClick(vp, Qt::LeftButton, {}, detail.center());
        QCOMPARE(actions.size(), 2);
        // Signals arrive in click order, carrying the row and the action id.
        QCOMPARE(actions[0][0].toInt(), 2);
        QCOMPARE(actions[0][1].toString(), QString("edit"));
        QCOMPARE(actions[1][1].toString(), QString("detail"));
        QCOMPARE(rows.size(), 1);   // an icon is not a tap on the card
    }

    void filterBarReportsTaps()
    {
        PeriodFilterBar bar("Periode (Rentang)", {{"Semua Data", "all"}, {"Bulan Ini", "month"}});
        QSignalSpy range(&bar, &PeriodFilterBar::rangeRequested);
        QSignalSpy clear(&bar, &PeriodFilterBar::clearRequested);
        QSignalSpy preset(&bar, &PeriodFilterBar::presetChosen);
        bar.show();
        // Tapping either pill and the range button all ask for the range picker, which gives 3
        // rangeRequested.
        QTest::mouseClick(bar.startPill(), Qt::LeftButton);
        QTest::mouseClick(bar.endPill(), Qt::LeftButton);
        bar.rangeButton()->click();
        bar.clearButton()->click();
        bar.presetButton("month")->click();
        QCOMPARE(range.size(), 3);
        QCOMPARE(clear.size(), 1);
        QCOMPARE(preset.size(), 1);
        QCOMPARE(preset[0][0].toString(), QString("month"));
        // setValues puts the two strings on the pills exactly as given.
        bar.setValues("1 Jan 2025", "\u2014");
        QCOMPARE(bar.startPill()->value(), QString("1 Jan 2025"));
        QCOMPARE(bar.endPill()->value(), QString("\u2014"));
    }

    void rangePickerChoosesInTwoClicks()
    {
        RangePickerDialog dialog({QDate(2025, 1, 1), QDate(2025, 1, 31)}, QDate(2020, 1, 1), QDate(2026, 12, 31));
        // The initial range has both ends, so saving is allowed.
        QVERIFY(dialog.saveButton()->isEnabled());
        // A click starts a new range and drops the end, which disables Save.
        dialog.clickDay(QDate(2025, 3, 10));
        QVERIFY(!dialog.saveButton()->isEnabled());   // an end is still missing
        dialog.clickDay(QDate(2025, 3, 5));           // before the start: begins again there
        // An earlier day than the pending start replaces the start instead of closing the range;
        // the end stays a null QDate.
        QCOMPARE(dialog.range(), (DateRange{QDate(2025, 3, 5), QDate()}));
        dialog.clickDay(QDate(2025, 3, 20));
        QCOMPARE(dialog.range(), (DateRange{QDate(2025, 3, 5), QDate(2025, 3, 20)}));
        QVERIFY(dialog.saveButton()->isEnabled());
        // The calendar is limited to the minimum and maximum dates passed to the constructor.
        QCOMPARE(dialog.calendar()->minimumDate(), QDate(2020, 1, 1));
        QCOMPARE(dialog.calendar()->maximumDate(), QDate(2026, 12, 31));
    }

    // The header's label is the column's alone; its arrow (drawn by the header) says the sort.
    void headerLabelsAndArrows_data()
    {
        using Arrow = WideTable::SortArrow;
        QTest::addColumn<bool>("sortable");
        QTest::addColumn<std::optional<int>>("column");
        QTest::addColumn<bool>("ascending");
        QTest::addColumn<QList<Arrow>>("arrows");   // of the two sortable sections, then the actions
        // An empty optional means no column is sorted: each sortable column shows Both, and the
        // action column never shows an arrow.
        QTest::newRow("date order") << true << std::optional<int>() << true << QList{Arrow::Both, Arrow::Both, Arrow::None};
        QTest::newRow("first rising") << true << std::optional<int>(0) << true << QList{Arrow::Up, Arrow::Both, Arrow::None};
        QTest::newRow("second falling") << true << std::optional<int>(1) << false
                                        << QList{Arrow::Both, Arrow::Down, Arrow::None};
        // With sorting off, no section shows an arrow even though a sort state is given.
        QTest::newRow("not sortable") << false << std::optional<int>(0) << true
                                      << QList{Arrow::None, Arrow::None, Arrow::None};
    }
    void headerLabelsAndArrows()
    {
        QFETCH(bool, sortable);
        QFETCH(std::optional<int>, column);
        QFETCH(bool, ascending);
        QFETCH(QList<WideTable::SortArrow>, arrows);
        using report_sort::ColType;
        ReportTableModel model({{QStringLiteral("Tanggal"), QStringLiteral("tanggal"), ColType::Date},
                                {QStringLiteral("Penjualan"), QStringLiteral("penjualan"), ColType::Number}},
                               ReportTableModel::ActionColumn{QStringLiteral("Aksi"), {}}, nullptr, sortable);
        // Only the sort state matters here; the other state arguments are left empty or false.
        model.setState({}, {}, {}, false, report_sort::SortState{column, ascending});
        const QStringList labels{QStringLiteral("Tanggal"), QStringLiteral("Penjualan"), QStringLiteral("Aksi")};
        for (int i = 0; i < labels.size(); ++i) {
            // Sections start at 1 because section 0 is the select column.
            QCOMPARE(model.headerData(i + 1, Qt::Horizontal, Qt::DisplayRole).toString(), labels[i]);
            QCOMPARE(model.headerData(i + 1, Qt::Horizontal, WideTable::SortArrowRole).value<WideTable::SortArrow>(),
                     arrows[i]);
        }
    }

    void selectionBarStates_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("all");
        QTest::addColumn<bool>("hasRows");
        QTest::addColumn<QString>("toggleText");
        QTest::addColumn<bool>("deleteEnabled");
        // Delete is enabled only when something is picked, and the toggle text switches once all
        // rows are picked.
        QTest::newRow("nothing picked") << 0 << false << true << "Pilih Semua" << false;
        QTest::newRow("some picked") << 2 << false << true << "Pilih Semua" << true;
        QTest::newRow("all picked") << 3 << true << true << "Batalkan Semua" << true;
    }
    void selectionBarStates()
    {
        QFETCH(int, count);
        QFETCH(bool, all);
        QFETCH(bool, hasRows);
        QFETCH(QString, toggleText);
        QFETCH(bool, deleteEnabled);
        SelectionBar bar;
        bar.setState(count, all, hasRows);
        // The count label embeds the picked count, for example "2 dipilih".
        QCOMPARE(bar.countLabel()->text(), QStringLiteral("%1 dipilih").arg(count));
        QCOMPARE(bar.toggleAllButton()->text(), toggleText);
        QCOMPARE(bar.deleteButton()->isEnabled(), deleteEnabled);
    }
};

QTEST_MAIN(ReportWidgetsTest)
#include "report_widgets.moc"
