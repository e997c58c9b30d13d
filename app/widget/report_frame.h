#pragma once
// The frame every period report is built from: the title bar with "Pilih Data" / "Selesai",
// "Hapus Semua" and "Export PDF"; the period filter bar (with a trailing slot); the sort badge in
// its 42 px gap; the wide table of the rows with its header sort menu; the selection bar of select
// mode. It owns the period, the load generation, the loading flag, select mode, the selection and
// the sort state; the page owns its typed rows and hands the frame their cell texts and keys.
//
// A page attaches the frame with its answers to loadRequested (start its load: it builds the query
// and calls runLoad), cleared (drop its rows), sortRequested (sort its rows, then setRows), and the
// three action signals. The deletion of the selection, its end on screen and the PDF hand-off live
// here once.

#include "backend/backend.h"
#include "model/period.h"
#include "model/report_sort.h"
#include "service/logged_write.h"
#include "widget/icons.h"
#include "widget/report_table_model.h"

#include <QJsonArray>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

class PeriodFilterBar;
class QFrame;
class QLabel;
class QPushButton;
class QVBoxLayout;
class SelectionBar;
class TitleBar;
class WideTable;
struct ReportPdf;

struct ReportSetup
{
    QString title;                                    // "Laporan Laba Bersih"
    QString filterCaption;                            // "Periode (Rentang)"
    period::Presets presets;                          // the chips, in order
    QList<report_sort::ColSpec> columns;              // the sortable columns, in table order
    QList<qreal> baseWidths;                          // one per column of the table (sortable, then actions)
    std::optional<ReportTableModel::ActionColumn> actions;   // a trailing column of row buttons
    std::chrono::milliseconds loadFailureToast{1600};  // how long "Gagal memuat data: …" stays
    QString loadFailurePrefix = QStringLiteral("Gagal memuat data: ");
    bool sortable = true;             // header taps, the sort menu and the arrows
    bool exportInFilterBar = false;   // "Export PDF" at the end of the filter bar, not in the title bar
    bool exportIcon = false;          // the title bar's export as a PDF icon, "Export PDF" its tooltip
    QString pdfFileBase;              // the PDF's file name before its period: "laporan-transaksi"
};

// What sharePdf does when rendering or the hand-off fails.
enum class PdfFailure { Toast, Console };

// A report page's answers to the frame's requests; an empty one leaves that request unanswered.
struct ReportPageHooks
{
    std::function<void()> load;             // loadRequested
    std::function<void()> clear;            // cleared: drop the rows
    std::function<void(std::optional<int> column, std::optional<bool> ascending)> sort;   // sortRequested
    std::function<void()> deleteSelected;   // deleteSelectedRequested
    std::function<void()> deleteAll;        // deleteAllRequested
    std::function<void()> exportPdf;        // exportRequested
};

class ReportFrame final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReportFrame)
public:
    explicit ReportFrame(ReportSetup setup, QWidget *parent = nullptr);
    ~ReportFrame() override;

    // Fills page (the frame's parent) with the frame, answers the frame's requests with hooks while
    // page lives, then sets the period to this month and starts its first load.
    void attach(QWidget *page, ReportPageHooks hooks);

    // The filter, and the period the rows on screen belong to (none after a failed load or "Clear").
    std::optional<period::Period> period() const { return _period; }
    void setPeriod(std::optional<period::Period> period);
    std::optional<period::Period> rowsPeriod() const { return _rowsPeriod; }

    // The filter's actions; each but clearDates reports a new period by loadRequested.
    bool applyPreset(const QString &key);                 // false for a key the chips do not hold
    QCoro::Task<bool> openRangePicker();                  // false when dismissed
    void clearDates();                                    // drops a running load's answer; emits cleared

    // One load of the filter's period: only the newest load's answer reaches fill (with the stored
    // rows), the selection empties and select mode stays; a failed one calls fill with no rows,
    // forgets the rows' period and keeps the spinner until its toast has closed. With no period
    // nothing is asked and no row is shown.
    QCoro::Task<> runLoad(QueryBuilder query, std::function<void(const QJsonArray &)> fill);
    // The same for any read that answers rows (a stored function); fetch starts it.
    QCoro::Task<> runLoad(std::function<QCoro::Task<QJsonArray>()> fetch, std::function<void(const QJsonArray &)> fill);
    // Nothing to load (the page lacks a filter): a running load's answer is dropped, the spinner
    // ends, the selection empties and no row is shown; the page drops its own rows.
    void dropLoad();
    bool loading() const { return _loading; }

    // The rows on screen: one list of cell texts per row, and one key per row (empty: not tickable).
    void setRows(QList<QStringList> cells, QStringList keys);
    bool hasRows() const { return !_keys.isEmpty(); }

    report_sort::SortState &sortState() { return _sort; }
    const report_sort::SortState &sortState() const { return _sort; }
    void resetSort();                                     // "Reset ke Tanggal"

    bool selectMode() const { return _selectMode; }
    const QSet<QString> &selected() const { return _selected; }
    void toggleSelectMode();
    void toggleKey(const QString &key);
    void toggleAllListed();
    void leaveSelectMode();                               // empties the selection too

    // The deletion's end on screen: the failure (failedPrefix + error), "Tidak ada data yang
    // dihapus" when nothing was removed, else done. True when the page should reload.
    QCoro::Task<bool> reportDeletion(WriteResult result, QString done,
                                     QString failedPrefix = QStringLiteral("Gagal menghapus: "));
    // "Hapus Terpilih": question confirmed, then the selected keys deleted through one backend
    // function (fn, with the arguments args makes of the selected keys) that deletes exactly the rows
    // the report listed, under an ID of this deletion, its log row written once; the end reported and
    // select mode left once the write succeeded. True when the page should reload.
    QCoro::Task<bool> deleteSelectedCall(Backend &db, QString fn, std::function<QJsonObject(const QStringList &)> args,
                                         QString question, QString aktivitas, QString detail, QString halaman);

    // Export: false, with its toast, while a load runs or with no rows; sharePdf renders the
    // report, hands it to the print or share dialog and says how that ended.
    QCoro::Task<bool> readyToExport();
    QCoro::Task<> sharePdf(ReportPdf report, QString documentName = {}, PdfFailure onFailure = PdfFailure::Toast);

    // A toast over the page, awaited until it has closed.
    QCoro::Task<> toast(QString message, AppIcon icon,
                        std::chrono::milliseconds duration = std::chrono::milliseconds(1600));

    // Shows the frame's state on every widget; emits changed.
    void refresh();

    // A widget at the end of the filter bar (an extra button, a badge).
    void addFilterTrailing(QWidget *widget, int stretch = 0);
    // A widget between the filter bar and the table (a further filter), after any added before it.
    void addAboveTable(QWidget *widget);

    TitleBar *titleBar() const { return _titleBar; }
    PeriodFilterBar *filterBar() const { return _filter; }
    WideTable *table() const { return _table; }
    ReportTableModel *model() const { return _model; }
    SelectionBar *selectionBar() const { return _selectionBar; }
    QPushButton *selectButton() const { return _selectButton; }
    QPushButton *deleteAllButton() const { return _deleteAllButton; }
    QPushButton *exportButton() const { return _exportButton; }
    QLabel *sortBadge() const { return _sortBadge; }

signals:
    void loadRequested();
    void cleared();
    void sortRequested(std::optional<int> column, std::optional<bool> ascending);
    void deleteSelectedRequested();
    void deleteAllRequested();
    void exportRequested();
    void actionTriggered(int row, const QString &actionId);
    void changed();

private:
    void _build();
    void _openSortMenu(int column, QPoint globalPos);
    void _onRowClicked(int row);

    const ReportSetup _setup;
    std::optional<period::Period> _period;
    std::optional<period::Period> _rowsPeriod;
    QList<QStringList> _cells;
    QStringList _keys;
    bool _loading = false;
    quint64 _loadGeneration = 0;   // a load whose number is no longer current drops its answer
    bool _selectMode = false;
    QSet<QString> _selected;
    report_sort::SortState _sort;

    ReportTableModel *_model = nullptr;
    TitleBar *_titleBar = nullptr;
    PeriodFilterBar *_filter = nullptr;
    WideTable *_table = nullptr;
    SelectionBar *_selectionBar = nullptr;
    QPushButton *_selectButton = nullptr;
    QPushButton *_deleteAllButton = nullptr;
    QPushButton *_exportButton = nullptr;
    QWidget *_badgeGap = nullptr;
    QVBoxLayout *_aboveTable = nullptr;
    QLabel *_sortBadge = nullptr;
};
