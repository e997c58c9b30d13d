#pragma once

#include "backend/backend.h"
#include "model/laba_bersih_report.h"

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class ReportFrame;

// The net-profit report of one business: one row per day of laba_bersih_harian_v for a period,
// the period's rent and office service on its latest day, nine sortable columns, select-mode
// deletions with their log rows and a one-row PDF recap. Built on the shared report frame.
class LaporanLBPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LaporanLBPage)
public:
    explicit LaporanLBPage(QString idUsaha, Backend &db = Backend::instance(), QWidget *parent = nullptr);
    ~LaporanLBPage() override;

    const QString &idUsaha() const { return _idUsaha; }
    // What the screen shows, for the tests that drive it.
    const QList<laba_bersih_report::Row> &rows() const { return _rows; }
    ReportFrame *frame() const { return _frame; }

    // The page's actions; buttons start them without waiting, tests await them.
    QCoro::Task<> _fetchData();
    void _applySort(std::optional<int> columnIndex = {}, std::optional<bool> ascending = {});
    QJsonObject _deletion(const QStringList &days) const;
    QCoro::Task<> _deleteSelected();
    QCoro::Task<> _deleteAll();
    QCoro::Task<> _exportPdf();

private:
    void _showRows();
    QString _periodeLabel() const;   // of the rows on screen

    const QString _idUsaha;
    Backend &_db;
    QList<laba_bersih_report::Row> _rows;
    ReportFrame *_frame = nullptr;
};
