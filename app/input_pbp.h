#pragma once

#include "backend/backend.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

class InputFrame;
class InputPBPScreen;
class StokTableModel;

// The daily stock input of one business: per item of a day and category its opening stock, the
// day's purchase, its usage and closing stock, valued first-in-first-out, saved into laporan_stok.
class InputPBP final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InputPBP)
public:
    explicit InputPBP(QString idUsaha, Backend &db = Backend::instance(), QWidget *parent = nullptr);
    ~InputPBP() override;

    const QString &idUsaha() const { return _idUsaha; }
    std::optional<QDate> selectedDate() const { return _selectedDate; }
    std::optional<QString> selectedKategori() const { return _selectedKategori; }
    const QStringList &kategoriList() const { return _kategoriList; }
    bool isDirty() const { return _dirty; }
    bool isSaving() const { return _saving; }
    bool isLoading() const { return _loading; }
    StokTableModel *model() const { return _model; }
    InputPBPScreen *screen() const { return _screen; }

    // Each runs the leave check first and changes nothing when it answers no.
    QCoro::Task<> changeDate(std::optional<QDate> day);
    QCoro::Task<> changeKategori(QString kategori);
    // The save button; true when the day's rows were stored.
    QCoro::Task<bool> simpan();
    // True when the page may be left, or its day or category changed.
    QCoro::Task<bool> confirmLeaveIfDirty();

signals:
    void loadFinished();   // a load that was still current came to its end, whatever its outcome

private:
    QCoro::Task<> _load();
    QCoro::Task<> _pickDate();
    QCoro::Task<> _applyPreset(QString key);
    QCoro::Task<> _lihatLaporan();
    void _showDate();
    void _markDirty();
    void _markClean();

    const QString _idUsaha;
    Backend &_db;
    StokTableModel *_model = nullptr;
    InputPBPScreen *_screen = nullptr;
    InputFrame *_frame = nullptr;

    std::optional<QDate> _selectedDate;
    std::optional<QString> _selectedKategori;
    QStringList _kategoriList;
    quint64 _loadGeneration = 0;   // a load whose number is no longer current installs nothing
    quint64 _edits = 0;            // edits so far: a save cleans only when none came during it
    bool _dirty = false;
    bool _saving = false;
    bool _loading = false;
};
