#pragma once

#include "backend/backend.h"
#include "model/transaksi_report.h"

#include <QSet>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class PeriodFilterBar;
class QLabel;
class QPushButton;
class ReportFrame;
class SelectionBar;
class WideTable;

// Per-day report of a business's sales and operating expenses for a period: sortable, with note
// edits, a day detail, deletions and a PDF summary. Built on the shared report frame.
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
    std::optional<transaksi_report::Period> period() const;
    std::optional<transaksi_report::Period> rowsPeriod() const;
    bool loading() const;
    bool selectMode() const;
    const QSet<QString> &selectedDates() const;
    transaksi_report::SortState sortState() const;
    ReportFrame *frame() const { return _frame; }
    WideTable *table() const;
    PeriodFilterBar *filterBar() const;
    SelectionBar *selectionBar() const;
    QPushButton *selectButton() const;
    QPushButton *deleteAllButton() const;
    QPushButton *exportButton() const;
    QLabel *sortBadge() const;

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
    QJsonObject _deletion(const QStringList &days) const;
    QCoro::Task<> _deleteSelected();
    QCoro::Task<> _deleteAll();
    QCoro::Task<> _exportPdf();

private:
    void _showRows();
    void _onAction(int row, const QString &action);

    const QString _idUsaha;
    Backend &_db;
    QList<transaksi_report::DayRow> _rows;
    ReportFrame *_frame = nullptr;
};
