#pragma once

#include "backend/backend.h"
#include "model/income_mato_report.h"

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

class QGridLayout;
class QPushButton;
class RangeBadge;
class ReportFrame;

// The income-per-mato report of one business: the stored periods that overlap a date range, six
// columns, select-mode deletions with their log rows, and a multi-page PDF with a totals row.
// Built on the shared report frame.
class LaporanIncomeMatoPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LaporanIncomeMatoPage)
public:
    explicit LaporanIncomeMatoPage(QString idUsaha, Backend &db = Backend::instance(), QWidget *parent = nullptr);
    ~LaporanIncomeMatoPage() override;

    const QString &idUsaha() const { return _idUsaha; }
    // What the screen shows, for the tests that drive it.
    const QList<income_mato_report::Record> &rows() const { return _rows; }
    ReportFrame *frame() const { return _frame; }
    RangeBadge *badge() const { return _badge; }
    QPushButton *filterExportButton() const { return _filterExport; }
    // Whether this page's notice has been shown in this run (the input counts its own).
    static bool noticeShown() { return _noticeShown; }

    // The page's actions; buttons start them without waiting, tests await them.
    QCoro::Task<> _fetchData();
    QJsonObject _deletion(const QStringList &ids) const;
    QCoro::Task<> _deleteSelected();
    QCoro::Task<> _deleteAll();
    QCoro::Task<> _exportPdf();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void _showRows();
    void _arrangeTrailing();
    QString _rangeTitle() const;   // of the rows on screen

    const QString _idUsaha;
    Backend &_db;
    QList<income_mato_report::Record> _rows;
    ReportFrame *_frame = nullptr;
    RangeBadge *_badge = nullptr;
    QPushButton *_filterExport = nullptr;
    QGridLayout *_trailing = nullptr;
    inline static bool _noticeShown = false;
};
