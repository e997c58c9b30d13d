#pragma once
// An employee's job title, mato points and pay breakdown, editable by the business admin and
// saved into his `profiles` row. The value of one mato comes from the current profit-sharing
// period; until it is known (or when it cannot be read) nothing can be saved.

#include "backend/backend.h"
#include "model/pay.h"
#include "app_clock.h"

#include <QDate>
#include <QDialog>
#include <QHash>
#include <QJsonObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <functional>

class QBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class Spinner;

// The value of one mato of the period that holds today for the signed-in user's business: 0
// without a user, business or period; the newest saved period when several hold today. Throws
// when the read fails or the stored value is not a whole number.
QCoro::Task<qint64> getIncomePerMatoValue(Backend &db, QDate today = app_clock::today());

// The dialog's input from a profile row: "id", "nama", "jabatan" and the seven amounts.
QJsonObject employeeData(const QJsonObject &row);

// How the dialog learns the value of one mato (getIncomePerMatoValue unless a test says else).
using NilaiLookup = std::function<QCoro::Task<qint64>(Backend &db)>;

class EmployeeDetailDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EmployeeDetailDialog)
public:
    enum class Lookup { Pending, Ready, Failed };

    // page: where the notices show and over whose window the veil lies.
    EmployeeDetailDialog(Backend &db, QJsonObject data, bool isPhone, QWidget *page, NilaiLookup lookup = {});
    ~EmployeeDetailDialog() override;

    // The fields by column: "jabatan", "skor_mato", "pinjaman", "bon_makan", "bon_gudang", "absen",
    // "pot_absen", "uang_servis".
    QLineEdit *field(const QString &column) const { return _fields.value(column); }
    // The shown value of a row: "Nilai per mato", "Pendapatan Kotor", "Total Pinjaman",
    // "Total Pot. Absen", "Total Hasil Bersih", and the view rows by their labels.
    QString shown(const QString &label) const;
    QPushButton *actionButton() const { return _action; }
    QPushButton *closeButton() const { return _close; }
    bool isEditing() const { return _editing; }
    bool isSaving() const { return _saving; }
    Lookup lookup() const { return _lookup; }
    qint64 nilaiPerMata() const { return _nilai; }
    bool twoColumns() const { return _twoColumns; }

    void startEditing();
    QCoro::Task<> save();

signals:
    void lookupSettled();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    struct Row;
    QCoro::Task<> _loadNilai(NilaiLookup lookup);
    QWidget *_section(const QString &title, QBoxLayout *&rows);
    QLabel *_addRow(QBoxLayout *rows, const QString &label, const QString &column = {}, bool heavy = false);
    void _onEdited(const QString &column, QLineEdit *f, const QString &text);
    void _formatAllCurrencyControllers();
    pay::PayInput _input() const;
    void _refresh();
    void _fill();
    void _placeColumns();
    void _sizeToWindow();

    Backend &_db;
    QJsonObject _data;                          // the row as read; its updated_at is the version saves expect
    QVariantList _versions;                     // versions a save may find: the one read, and this dialog's own
    const bool _isPhone;
    QPointer<QWidget> _page;
    QPointer<QWidget> _veil;
    QHash<QString, QLineEdit *> _fields;
    QHash<QString, QString> _accepted;          // each field's text before the edit being handled
    QHash<QString, QLabel *> _values;           // shown values by label
    QList<QStackedWidget *> _switches;          // view label / edit field of each editable row
    QWidget *_potAbsenRow = nullptr;            // "Total Pot. Absen", view mode only
    Spinner *_nilaiSpinner = nullptr;
    QBoxLayout *_columns = nullptr;
    QPushButton *_close = nullptr;
    QPushButton *_action = nullptr;
    Spinner *_actionSpinner = nullptr;
    qint64 _nilai = 0;
    Lookup _lookup = Lookup::Pending;
    bool _editing = false;
    bool _saving = false;
    bool _twoColumns = false;
};

// Re-reads the row by its "id" (the card's row when that fails), shows the dialog over page and
// completes with true when it saved.
QCoro::Task<bool> openPegawaiDetail(QWidget *page, QJsonObject row, Backend &db = Backend::instance());
