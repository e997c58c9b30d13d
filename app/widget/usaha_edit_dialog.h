#pragma once
// The dialog that edits a business's name and location (table `usaha`). It keeps its own copy of
// the business ID and texts, so it stays usable after the drawer that opened it has closed.

#include <QDialog>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class Backend;
class QLineEdit;
class QPushButton;
class SaveButton;

class UsahaEditDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UsahaEditDialog)
public:
    // page: where the snack bars show. idUsaha none or empty: saving does nothing ("Batal" and Esc
    // still leave).
    UsahaEditDialog(Backend &db, std::optional<QString> idUsaha, const QString &nama, const QString &lokasi,
                    QWidget *page);

    QLineEdit *namaField() const { return _nama; }
    QLineEdit *lokasiField() const { return _lokasi; }
    SaveButton *saveButton() const { return _save; }
    QPushButton *cancelButton() const { return _cancel; }
    bool isSaving() const { return _saving; }

    // Saves; true when a `usaha` row took the new values.
    QCoro::Task<bool> save();

signals:
    // After a successful save, with the stored (trimmed) values.
    void saved(const QString &nama, const QString &lokasi);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    Backend &_db;
    const std::optional<QString> _idUsaha;
    QPointer<QWidget> _page;
    QLineEdit *_nama;
    QLineEdit *_lokasi;
    SaveButton *_save;
    QPushButton *_cancel;
    bool _saving = false;
};
