#pragma once

#include "backend/backend.h"
#include "model/period.h"
#include "model/stok_report.h"

#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QComboBox;
class QLabel;
class QStackedWidget;
class QWidget;
class ReportFrame;

// The stock-usage report of one business: for a period and a category, one line per ingredient
// item folded by the backend (laporan_stok_ringkas), select-mode deletions of the items' daily
// rows and of everything the filter covers, each with its log row, and a multi-page PDF of the
// lines. Built on the shared report frame; opens with no period and no category.
class LaporanStok final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LaporanStok)
public:
    explicit LaporanStok(QString idUsaha, Backend &db = Backend::instance(), QWidget *parent = nullptr);
    ~LaporanStok() override;

    const QString &idUsaha() const { return _idUsaha; }

    // What the screen shows, for the tests that drive it.
    const QList<stok_report::Line> &rows() const { return _rows; }
    const QStringList &categories() const { return _categories; }
    const std::optional<QString> &selectedCategory() const { return _kategori; }
    // The category of the lines on screen (none while no lines were loaded).
    const std::optional<QString> &rowsCategory() const { return _rowsKategori; }
    ReportFrame *frame() const { return _frame; }
    QComboBox *categoryBox() const { return _kategoriBox; }
    QLabel *periodHint() const { return _noPeriod; }
    QWidget *selectHint() const { return _selectHint; }

    // The page's actions; buttons start them without waiting, tests await them.
    QCoro::Task<> _fetchKategori();
    QCoro::Task<> _fetchReport();
    QCoro::Task<> _applyPresetRange(QString key);
    QCoro::Task<> _openRangePicker();
    void _clearRange();
    QCoro::Task<> _chooseKategori(QString kategori);
    QCoro::Task<> _deleteSelected();
    QCoro::Task<> _deleteAll();
    QCoro::Task<> _exportPdf();

private:
    QWidget *_buildKategoriCard();
    QCoro::Task<> _reload();   // categories, then the lines
    void _showRows();
    void _showKategori();
    // hapus_laporan_stok's arguments for the lines on screen (all, or those of ids).
    QJsonObject _deletion(const period::Period &period, const QString &kategori,
                          const std::optional<QSet<QString>> &ids = std::nullopt) const;

    const QString _idUsaha;
    Backend &_db;
    QList<stok_report::Line> _rows;
    QStringList _categories;
    std::optional<QString> _kategori;       // the drop-down's choice
    std::optional<QString> _rowsKategori;   // the category _rows were read for
    quint64 _kategoriGeneration = 0;        // a category load whose number is no longer current drops its answer
    ReportFrame *_frame = nullptr;
    QStackedWidget *_kategoriStack = nullptr;
    QLabel *_noPeriod = nullptr;
    QComboBox *_kategoriBox = nullptr;
    QWidget *_selectHint = nullptr;
};
