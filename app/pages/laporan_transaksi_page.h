#pragma once

#include "backend/backend.h"
#include "service/logged_write.h"
#include "model/transaksi_report.h"

#include <QSet>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class LaporanTransaksiModel;
class PeriodFilterBar;
class QLabel;
class QPushButton;
class QToolButton;
class SelectionBar;
class WideTable;
enum class AppIcon;

// Per-day report of a business's sales and operating expenses for a period: sortable, with note
// edits, a day detail, deletions and a PDF summary.
class LaporanTransaksiPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LaporanTransaksiPage)
public:
    explicit LaporanTransaksiPage(QString idUsaha, Backend &db = Backend::instance(), QWidget *parent = nullptr);
    ~LaporanTransaksiPage() override;

    const QString &idUsaha() const { return _idUsaha; }

    // What the screen shows, for the tests that drive it.
    const QList<transaksi_report::DayRow> &rows() const { return _rows; }
    std::optional<transaksi_report::Period> period() const { return _period; }
    std::optional<transaksi_report::Period> rowsPeriod() const { return _rowsPeriod; }
    bool loading() const { return _loading; }
    bool selectMode() const { return _selectMode; }
    const QSet<QString> &selectedDates() const { return _selectedDates; }
    transaksi_report::SortState sortState() const { return _sort; }
    WideTable *table() const { return _table; }
    PeriodFilterBar *filterBar() const { return _filter; }
    SelectionBar *selectionBar() const { return _selectionBar; }
    QPushButton *selectButton() const { return _selectButton; }
    QPushButton *deleteAllButton() const { return _deleteAllButton; }
    QPushButton *exportButton() const { return _exportButton; }
    QLabel *sortBadge() const { return _sortBadge; }

    // The page's actions; buttons start them without waiting, tests await them.
    QCoro::Task<> _fetchData();
    QCoro::Task<> _applyPreset(QString key);
    QCoro::Task<> _openRangePicker();
    void _clearDates();
    void _applySort(std::optional<int> columnIndex = {}, std::optional<bool> ascending = {});
    void _resetSort();
    QCoro::Task<> _editKeterangan(QString day, QString currentNote);
    QCoro::Task<> _openDetail(QString day);
    void _toggleSelectMode();
    void _toggleSelectAllVisible();
    void _toggleDay(const QString &day);
    QCoro::Task<> _deleteSelected();
    QCoro::Task<> _deleteAll();
    QCoro::Task<> _exportPdf();

private:
    void _buildScreen();
    void _refresh();
    void _openSortMenu(int column, QPoint globalPos);
    void _onAction(int row, const QString &action);
    void _onRowClicked(int row);
    QCoro::Task<> _toast(QString message, AppIcon icon);
    QCoro::Task<WriteResult> _writeLogged(QueryBuilder write, QString aktivitas, QString detail, QString halaman);
    QCoro::Task<> _reportDeletion(WriteResult result, QString doneMessage);

    const QString _idUsaha;
    Backend &_db;
    std::optional<transaksi_report::Period> _period;       // the filter
    std::optional<transaksi_report::Period> _rowsPeriod;   // the period _rows belong to
    QList<transaksi_report::DayRow> _rows;
    bool _loading = false;
    quint64 _loadGeneration = 0;   // a load whose number is no longer current drops its answer
    bool _selectMode = false;
    QSet<QString> _selectedDates;
    transaksi_report::SortState _sort;

    LaporanTransaksiModel *_model = nullptr;
    PeriodFilterBar *_filter = nullptr;
    WideTable *_table = nullptr;
    SelectionBar *_selectionBar = nullptr;
    QPushButton *_selectButton = nullptr;
    QPushButton *_deleteAllButton = nullptr;
    QPushButton *_exportButton = nullptr;
    QWidget *_badgeGap = nullptr;
    QLabel *_sortBadge = nullptr;
};
