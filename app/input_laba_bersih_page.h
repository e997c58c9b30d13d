#pragma once
// The net-profit input "Penetapan Laba Bersih": one day or a period, its totals from the backend's
// recaps, the fixed costs typed by the admin, and the save that replaces the range's `laba_bersih`
// rows with one row per day. The state and its actions are in input_laba_bersih_page.cpp, the
// screen in input_laba_bersih_page_screen.cpp, the save's requests in input_laba_bersih_page_save.*.

#include "backend/backend.h"
#include "model/dirty_flag.h"
#include "model/laba_bersih.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>

class BiayaCard;
class DatePill;
class InputFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class SaveButton;
class SectionCard;

class InputLabaBersihPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InputLabaBersihPage)
public:
    using InputMode = laba_bersih::InputMode;

    // tanggal: the day both dates start on (its time of day is not used).
    explicit InputLabaBersihPage(QDateTime tanggal, Backend &db = Backend::instance(), QWidget *parent = nullptr);
    ~InputLabaBersihPage() override;

    const QDateTime &tanggal() const { return _tanggal; }
    InputMode mode() const { return _mode; }
    QDate startDate() const { return _start; }
    QDate endDate() const { return _end; }
    const std::optional<QString> &idUsaha() const { return _idUsaha; }
    QList<laba_bersih::BiayaItem> items() const;
    const laba_bersih::DisplayTotals &totals() const { return _totals; }
    bool isDirty() const { return _dirty.isDirty(); }
    bool isSaving() const { return _saving; }
    // Whether the fixed costs on the form are those stored for the start date (mode harian).
    bool fixedCostsLoaded() const { return _biayaLoadedFor == _start; }

    // "Tampilkan": the totals of the range and, in mode harian, the stored fixed costs of the day.
    QCoro::Task<> runFetch();
    // "Simpan": true when the range's rows were replaced. Refused (false, with a toast) while a
    // save runs, without a business, for a reversed range, and in mode harian until the day's
    // fixed costs are loaded.
    QCoro::Task<bool> saveLaporan();
    // True when the page may be left; asks about unsaved fixed costs. "Simpan sekarang" leaves
    // only after a successful save.
    QCoro::Task<bool> confirmLeaveIfDirty();
    // What the date pickers and the mode toggle do once a value is chosen.
    QCoro::Task<> setStartDate(QDate day);
    QCoro::Task<> setEndDate(QDate day);
    QCoro::Task<> setMode(InputMode mode);
    // "Tambah Biaya": an empty other cost.
    void addBiaya();

signals:
    void dirtyChanged(bool dirty);
    // The start sequence has ended (the business is known, or known to be missing).
    void ready();

private:
    struct Row
    {
        quint64 uid = 0;
        laba_bersih::BiayaItem item;
    };

    // state and actions (input_laba_bersih_page.cpp)
    QCoro::Task<> _init();
    QCoro::Task<> _loadUsaha();
    QCoro::Task<> _loadFixedCostForStartDate();
    QCoro::Task<> _fetchRecap(QString recap, QString column, laba_bersih::Range range, quint64 generation);
    void _resetTotals();
    void _resetBiayaItems();
    void _setItems(const QList<laba_bersih::BiayaItem> &items);
    void _onRowEdited(quint64 uid, const laba_bersih::BiayaItem &item);
    QCoro::Task<> _handleDelete(quint64 uid);
    void _onFieldsChanged();
    void _markDirty();
    void _markClean();
    QCoro::Task<> _pickStartDate();
    QCoro::Task<> _pickEndDate();
    QCoro::Task<> _openLaporanLB();
    QCoro::Task<> _afterDateOrMode(bool reloadRows);

    // screen (input_laba_bersih_page_screen.cpp)
    QWidget *_buildContent();
    QWidget *_buildHeaderCard();
    void _arrange(int cardWidth);
    void _rebuildCards();
    void _renderDates();
    void _renderTotals();
    void _renderEnabled();
    void _renderSaving();

    const QDateTime _tanggal;
    Backend &_db;
    InputFrame *_frame = nullptr;

    DirtyFlag _dirty{[this](bool dirty) { emit dirtyChanged(dirty); }};
    QList<Row> _rows;
    quint64 _uidSeed = 0;
    laba_bersih::DisplayTotals _totals;
    QDate _start;
    QDate _end;
    std::optional<QString> _idUsaha;
    InputMode _mode = InputMode::harian;
    bool _saving = false;
    quint64 _displayGeneration = 0;
    quint64 _biayaGeneration = 0;
    std::optional<QDate> _biayaLoadedFor;   // the day whose stored fixed costs the form holds

    SectionCard *_headerCard = nullptr;
    QLabel *_modeTitle = nullptr;
    QGridLayout *_headerGrid = nullptr;
    QWidget *_headerActions = nullptr;
    QGridLayout *_actionsGrid = nullptr;
    QWidget *_modeToggle = nullptr;
    QGridLayout *_datesGrid = nullptr;
    QPushButton *_laporanButton = nullptr;
    QPushButton *_tambahBiaya = nullptr;
    QPushButton *_harianButton = nullptr;
    QPushButton *_periodeButton = nullptr;
    DatePill *_startPill = nullptr;
    DatePill *_endPill = nullptr;
    QPushButton *_tampilkanButton = nullptr;
    QWidget *_previewCard = nullptr;
    QLabel *_previewText = nullptr;
    SaveButton *_saveButton = nullptr;
    QGridLayout *_infoGrid = nullptr;
    QList<QWidget *> _infoCards;
    QLabel *_penjualanValue = nullptr;
    QLabel *_hppValue = nullptr;
    QLabel *_labaKotorValue = nullptr;
    QLabel *_bebanUsahaValue = nullptr;
    QLabel *_labaBersihValue = nullptr;
    QVBoxLayout *_biayaCards = nullptr;
};
