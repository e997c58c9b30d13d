#pragma once

#include "backend/backend.h"
#include "model/bahan_pokok_entry.h"
#include "model/bahan_pokok_save.h"
#include "service/log_service.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>

class BahanPokokScreen;
class InputFrame;

// The ingredient purchase input of the signed-in user's business: items per category with
// generated IDs, a per-day local copy, one bulk save per day and a live refresh of the business's
// categories and item templates.
class InputBahanPokokPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InputBahanPokokPage)
public:
    explicit InputBahanPokokPage(QString idUsaha, Backend &db = Backend::instance(), QWidget *parent = nullptr);
    ~InputBahanPokokPage() override;

    const QString &idUsaha() const { return _idUsaha; }
    const std::optional<QString> &idUsahaDb() const { return _idUsahaDb; }
    const bahan_pokok_entry::Items &items() const { return _items; }
    const bahan_pokok_entry::IdLists &usedIds() const { return _usedIds; }
    const bahan_pokok_entry::IdLists &reusedIds() const { return _reusedIds; }
    QDate tanggal() const { return _tanggal; }
    bool isDirty() const { return _dirty; }
    bool isSaving() const { return _saving; }
    const QString &query() const { return _query; }
    int matchCount() const { return _matchCount; }
    const QSet<QString> &expanded() const { return _expanded; }
    int refreshCount() const { return _refreshes; }   // category and template reads the channel ran
    bool isStarted() const { return _started; }         // the first loads are done (or failed)
    BahanPokokScreen *screen() const { return _screen; }

    // The save: checks the rows changed since they were read, writes the day's local copy, settles
    // an earlier save of the day whose answer never came, then one save call. True when every row
    // was stored; refusals, failures and rows left as another device stored them show their popup.
    QCoro::Task<bool> simpan();
    // True when the page may be left or its day changed; asks about unsaved changes.
    QCoro::Task<bool> confirmLeaveIfDirty();
    // The date chip's picker, then showDate after the leave check.
    QCoro::Task<> pickDate();
    // Shows another day (no leave check): its local copy or stored rows, then categories and templates.
    QCoro::Task<> showDate(QDate day);
    // The category deletion after its question; an earlier one of the day whose answer never came
    // is settled first. Items saved since the page read them stay and are named.
    QCoro::Task<> hapusJenis(QString jenis);
    void addJenis();
    void addBarang(const QString &jenis);
    void hapusBarang(const QString &jenis, int position);

signals:
    void started();
    void refreshed();

private:
    QCoro::Task<> _fetchUsahaFromUser();
    QCoro::Task<> _fetchStoredDay();
    QCoro::Task<> _settleDay(QDate day);
    bahan_pokok_save::Outcome _takeAnswer(const QDate &tanggal, const QString &idUsaha, const QJsonArray &sent,
                                          const QJsonObject &answer);
    void _renumberClashes(const bahan_pokok_save::Outcome &outcome);
    void _tellOutcome(const bahan_pokok_save::Outcome &outcome);
    bool _takeDeletion(const QString &idUsaha, const QString &jenis, const QJsonObject &answer);
    QCoro::Task<> _fetchJenisFromDB();
    QCoro::Task<> _fetchItemTemplatesFromDB();
    QCoro::Task<> _refresh();
    void _subscribeBahanPokok();
    void _loadDataForDate(const QDate &day);
    void _onRowEdited(const QString &jenis, int position, const bahan_pokok_entry::ItemRow &row);
    void _onSearchChanged(const QString &text);
    void _applySearchBehavior();
    void _autoScrollToFirstMatch();
    void _render();
    void _markDirty();
    void _markClean();
    void _showSnackPopup(const QString &message, bool isError = false);
    QString _prefixId() const;

    const QString _idUsaha;
    Backend &_db;
    LogService _log;
    InputFrame *_frame = nullptr;
    BahanPokokScreen *_screen = nullptr;

    bool _saving = false;
    bool _dirty = false;
    quint64 _editSerial = 0;        // every change counts; a save marks clean only what it took
    QTimer _idleReminder;
    QDate _tanggal;
    QTimer _searchDebounce;
    QString _query;
    int _matchCount = 0;
    bahan_pokok_entry::Items _items;
    bahan_pokok_entry::IdLists _usedIds;
    bahan_pokok_entry::IdLists _reusedIds;
    std::optional<QString> _idUsahaDb;
    std::optional<QSet<QString>> _storedIds;   // every item ID the business stored, once read
    QList<std::pair<QString, QString>> _provisional;   // items added before the stored IDs were known
    QSet<QString> _expanded;
    std::optional<QDate> _savingDay;   // the day of the save that runs
    quint64 _dayGeneration = 0;
    RealtimeChannel *_channel = nullptr;
    bool _refreshing = false;
    bool _refreshAgain = false;
    quint64 _deletions = 0;   // category deletions so far: older reads are dropped
    int _refreshes = 0;
    bool _started = false;
};
