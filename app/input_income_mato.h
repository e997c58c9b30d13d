#pragma once
// The income-per-mato input "Update Income Per Mato": a period, its net profit summed from
// `laba_bersih` and the business's mato points, the owner's percentage, the shares and the value
// of one mato, and the save that adds one `income_per_mato` row. The state and its actions are in
// input_income_mato.cpp, the screen in input_income_mato_screen.cpp.

#include "backend/backend.h"
#include "model/decimal.h"
#include "model/dirty_flag.h"
#include "model/period.h"

#include <QDate>
#include <QString>
#include <QWidget>

#include <QJsonObject>
#include <QCoro/QCoroTask>

#include <optional>

class DatePill;
class InputFrame;
class PresetChip;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class RangeBadge;
class SaveButton;
class SectionCard;

class InputIncomeMato final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InputIncomeMato)
public:
    explicit InputIncomeMato(QString idUsaha, Backend &db = Backend::instance(), QWidget *parent = nullptr);
    ~InputIncomeMato() override;

    const QString &idUsaha() const { return _idUsaha; }
    QDate startDate() const { return _start; }
    QDate endDate() const { return _end; }
    // The figures and whether they belong to the period on the pills.
    decimal::Decimal labaBersih() const { return _labaBersih; }
    qint64 totalMato() const { return _totalMato; }
    bool figuresLoaded() const;
    int pctKaryawan() const { return _pctKaryawan; }
    int pctPemilik() const { return 100 - _pctKaryawan; }
    int savedPctKaryawan() const { return _savedPctKaryawan; }
    bool isDirty() const { return _dirty.isDirty(); }
    bool isSaving() const { return _saving; }
    // Whether "Catatan Income per Mato" has been shown in this run.
    static bool noticeShown() { return _noticeShown; }

    // The period's actions; each but clearDates loads the figures of the new period.
    QCoro::Task<> applyPreset(QString key);
    QCoro::Task<> setStartDate(QDate day);
    QCoro::Task<> setEndDate(QDate day);
    QCoro::Task<> setRange(period::Period range);
    void clearDates();
    // The owner's percentage as the slider sets it.
    void setPctPemilik(int pemilik);
    // "Simpan": true when the row was inserted. Refused (false, with a toast) while a save runs,
    // without a signed-in user, without a complete valid period, without a business, and until
    // the figures on screen belong to the period on the pills.
    QCoro::Task<bool> simpanKeSupabase();
    // True when the page may be left; asks about a changed percentage. "Simpan sekarang" leaves
    // only after a successful save.
    QCoro::Task<bool> confirmLeaveIfDirty();

    // Parts of the screen, for the tests that drive it.
    QSlider *slider() const { return _slider; }
    QLineEdit *pctField() const { return _pctField; }
    DatePill *startPill() const { return _startPill; }
    DatePill *endPill() const { return _endPill; }
    PresetChip *presetChip(const QString &key) const;
    SaveButton *saveButton() const { return _saveButton; }
    QPushButton *laporanButton() const { return _laporanButton; }
    QPushButton *infoButton() const { return _infoButton; }
    QWidget *formulaBox() const { return _formulaBox; }
    RangeBadge *cardBadge() const { return _cardBadge; }
    QString shownText(const QString &objectName) const;   // the text of a figure label

signals:
    void dirtyChanged(bool dirty);
    // A load of the figures has ended (answered, failed or dropped).
    void loadFinished();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // state and actions (input_income_mato.cpp)
    QCoro::Task<std::optional<QString>> _resolveidUsaha();
    QCoro::Task<> _fetchData();
    QCoro::Task<> _store(QString idUsaha, QJsonObject row);
    QCoro::Task<> _selectDate(bool start);
    QCoro::Task<> _openRangePicker();
    QCoro::Task<> _openLaporanIncomeMato();
    void _onPctTyped(const QString &text);
    void _updateDirty();
    void _markClean();
    void _markDirty();

    // screen (input_income_mato_screen.cpp)
    QWidget *_buildContent();
    QWidget *_buildPeriodCard();
    QWidget *_buildPercentBox();
    QWidget *_buildMatoRow();
    void _arrange(int cardWidth);
    void _renderPeriod();
    void _renderFigures();
    void _renderPct();
    void _renderSaving();

    const QString _idUsaha;
    Backend &_db;
    InputFrame *_frame = nullptr;
    QHBoxLayout *_centre = nullptr;   // the body's side margins

    QDate _start;
    QDate _end;
    bool _showInfo = false;
    bool _saving = false;
    decimal::Decimal _labaBersih;
    qint64 _totalMato = 0;
    std::optional<period::Period> _figuresFor;   // the period the figures were loaded for
    // A save that ended without a plain answer: its ID and row, until the backend has said.
    struct Unsettled
    {
        QString id;
        QJsonObject row;
    };
    std::optional<Unsettled> _unsettled;
    quint64 _loadGeneration = 0;                 // an answer whose number is no longer current is dropped
    DirtyFlag _dirty{[this](bool dirty) { emit dirtyChanged(dirty); }};
    int _savedPctKaryawan = 50;
    int _pctKaryawan = 50;
    inline static bool _noticeShown = false;

    DatePill *_startPill = nullptr;
    DatePill *_endPill = nullptr;
    QList<PresetChip *> _chips;
    RangeBadge *_cardBadge = nullptr;
    RangeBadge *_underBadge = nullptr;
    SaveButton *_saveButton = nullptr;
    QPushButton *_laporanButton = nullptr;
    QLabel *_labaValue = nullptr;
    QLabel *_pemilikPill = nullptr;
    QSlider *_slider = nullptr;
    QLineEdit *_pctField = nullptr;
    QLabel *_karyawanTitle = nullptr;
    QLabel *_karyawanValue = nullptr;
    QLabel *_pemilikTitle = nullptr;
    QLabel *_pemilikValue = nullptr;
    QLabel *_matoValue = nullptr;
    QPushButton *_infoButton = nullptr;
    QWidget *_formulaBox = nullptr;
    QLabel *_formulaText = nullptr;
    QLabel *_incomeValue = nullptr;
};
