#pragma once

#include "backend/backend.h"
#include "model/dirty_flag.h"
#include "model/transaksi_entry.h"
#include "model/transaksi_pending.h"

#include <QDate>
#include <QJsonArray>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <array>
#include <optional>

class InputFrame;
class EntryCard;
class QGridLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class SaveButton;

// Screen rules of the header card.
bool dateRowFitsOneLine(int availableWidth);     // else caption and date, then the button below

// The daily sales and operating-expenses input of one business.
class InputTransaksiPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InputTransaksiPage)
public:
    explicit InputTransaksiPage(QString idUsaha, Backend &db = Backend::instance(), QWidget *parent = nullptr);
    ~InputTransaksiPage() override;

    const EntryRows &rows() const { return _rows; }
    QDate tanggal() const { return _tanggal; }
    const SavedRecap &savedRecap() const { return _recap; }
    bool isDirty() const { return _dirty.isDirty(); }
    bool isSaving() const { return _saving; }
    // Rows a running save, or a save whose outcome is not known yet, holds: shown, not editable.
    const QSet<quint64> &frozenRows() const { return _frozen; }

    // The save button: the day's local copy, then the accumulating save; true when it stored. A
    // press while a save runs only says so: each save adds its amounts to the stored totals.
    QCoro::Task<bool> simpan();
    // True when the page may be left (or its day changed); asks about unsaved input.
    QCoro::Task<bool> confirmLeaveIfDirty();
    // Shows another day: its local copy, then its recap.
    QCoro::Task<> showDate(QDate day);
    QCoro::Task<> fetchSavedForDate();

    void addRow(RowKind kind);

signals:
    void dirtyChanged(bool dirty);
    void recapChanged();
    void saveFinished(bool stored);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *_buildHeader();
    QWidget *_buildSection(RowKind kind);
    void _arrangeHeader(int width);
    void _rebuildCards(RowKind kind);
    void _onRowEdited(RowKind kind, const EntryRow &row);
    void _deleteRow(RowKind kind, quint64 uid);
    void _updateTotals();
    void _renderDate();
    void _renderRecap();
    void _markDirty();
    void _markClean();
    void _loadFromPrefs();
    void _saveToPrefs();
    QString _generatePrefsKey() const;
    void _freezePending();
    void _unfreeze();
    void _dropSavedRows(const QString &key, const QDate &tanggal, const EntryRows &saved);
    QCoro::Task<bool> _saveForLeave();
    QCoro::Task<std::optional<bool>> _settlePending(QString key, QDate tanggal);
    QCoro::Task<> _send(QDate tanggal, QJsonArray groups, QString saveId);
    QCoro::Task<bool> _simpanKeSupabase();
    QCoro::Task<> _pickDate();
    QCoro::Task<> _goToLaporan();
    void _openDrawer();

    const QString _idUsaha;
    Backend &_db;
    InputFrame *_frame = nullptr;   // title bar, drawer and the back action's leave check
    EntryRows _rows;
    quint64 _uidSeed = 0;
    QDate _tanggal;
    SavedRecap _recap;
    DirtyFlag _dirty{[this](bool dirty) { emit dirtyChanged(dirty); }};
    bool _saving = false;
    quint64 _recapGeneration = 0;
    std::optional<QString> _recapFailure;   // the recap of the day shown could not be read
    QSet<quint64> _frozen;

    QWidget *_header = nullptr;
    QGridLayout *_dateRow = nullptr;
    QLabel *_dateCaption = nullptr;
    QPushButton *_datePill = nullptr;
    QPushButton *_laporanButton = nullptr;
    QGridLayout *_pillGrid = nullptr;
    QList<QWidget *> _pills;
    QLabel *_pillPenjualan = nullptr;
    QLabel *_pillBeban = nullptr;
    QLabel *_pillLaba = nullptr;
    QLabel *_recapHeading = nullptr;
    QVBoxLayout *_recapLines = nullptr;
    SaveButton *_saveButton = nullptr;
    std::array<QVBoxLayout *, 2> _cards{};
    std::array<QPushButton *, 2> _tambah{};   // under each section's cards
    std::array<QLabel *, 2> _subtotal{};
};
