#pragma once
// The dialog that edits a business's name and location (table `usaha`). It keeps its own copy of
// the business ID and texts, so it stays usable after the drawer that opened it has closed.

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class Backend;
class QLineEdit;
class QPushButton;
class SaveButton;

// How a page shows the dialog: the notices of a save and the button row.
struct UsahaEditLook
{
    std::function<void(QWidget *page)> incomplete;                         // a field is blank
    std::function<void(QWidget *page)> saved;
    std::function<void(QWidget *page, const QString &error)> failed;
    // "Batal" outlined beside a dark "Simpan", the dialog at most 560 wide; else a full-width
    // "Simpan" over a flat "Batal".
    bool buttonRow = false;

    // The input pages' drawer: snack bars.
    static UsahaEditLook snackBars();
};

class UsahaEditDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UsahaEditDialog)
public:
    // page: where the snack bars show. idUsaha none or empty: saving does nothing ("Batal" and Esc
    // still leave).
    UsahaEditDialog(Backend &db, std::optional<QString> idUsaha, const QString &nama, const QString &lokasi,
                    QWidget *page, UsahaEditLook look = UsahaEditLook::snackBars());

    QLineEdit *namaField() const { return _nama; }
    QLineEdit *lokasiField() const { return _lokasi; }
    SaveButton *saveButton() const { return _save; }
    QPushButton *cancelButton() const { return _cancel; }
    bool isSaving() const { return _saving; }

    // Saves; true when a `usaha` row took the new values. Closing the dialog while it runs hides
    // it at once; the save still finishes and reports.
    QCoro::Task<bool> save();

    void done(int result) override;

signals:
    // After a successful save, with the stored (trimmed) values.
    void saved(const QString &nama, const QString &lokasi);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    Backend &_db;
    const std::optional<QString> _idUsaha;
    QPointer<QWidget> _page;
    QLineEdit *_nama;
    QLineEdit *_lokasi;
    SaveButton *_save;
    QPushButton *_cancel;
    UsahaEditLook _look;
    bool _saving = false;
    std::optional<int> _closeWhenSaved;
    // Versions (updated_at) a save may find: the one read before this dialog's first save, and
    // those of its own saves, whose answers may have been lost.
    std::optional<QVariantList> _versions;
};
