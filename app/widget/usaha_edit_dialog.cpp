/*
 * Edits a business's name and location in the `usaha` table through a modal dialog. save() trims
 * and checks both fields, then sends an update that only matches the row while its updated_at is
 * one of the versions this dialog knows, so values written from another device are not
 * overwritten. The look passed in decides the button layout and how each outcome is announced on
 * the page. While a save runs, done() only hides the dialog, and save() closes it once the result
 * is known.
 */
#include "widget/usaha_edit_dialog.h"

#include "backend/backend.h"
#include "format.h"
#include "widget/save_button.h"
#include "widget/snack_bar.h"
#include "widget/theme.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <stdexcept>

using namespace Qt::StringLiterals;

// Each notice is a snack bar on the page handed to the callback; the failure notice puts the
// exception text after its prefix.
UsahaEditLook UsahaEditLook::snackBars()
{
    UsahaEditLook look;
    look.incomplete = [](QWidget *page) { showSnackBar(page, u"Nama usaha dan lokasi tidak boleh kosong"_s); };
    look.saved = [](QWidget *page) { showSnackBar(page, u"Nama & lokasi usaha diperbarui"_s); };
    look.failed = [](QWidget *page, const QString &error) { showSnackBar(page, u"Gagal menyimpan: "_s + error); };
    return look;
}

// The dialog's parent is the page's window rather than the page, so it sits over the whole window;
// with no page it has no parent.
UsahaEditDialog::UsahaEditDialog(Backend &db, std::optional<QString> idUsaha, const QString &nama,
                                 const QString &lokasi, QWidget *page, UsahaEditLook look)
    : QDialog(page ? page->window() : nullptr), _db(db), _idUsaha(std::move(idUsaha)), _page(page),
      _nama(new QLineEdit(nama, this)), _lokasi(new QLineEdit(lokasi, this)),
      _save(new SaveButton(u"Simpan"_s, AppIcon::Save, QMargins(0, 8, 0, 0), this)),
      _cancel(new QPushButton(u"Batal"_s, this)), _look(std::move(look))
{
    setWindowTitle(u"Ubah nama & lokasi usaha"_s);
    setModal(true);   // a click outside does not close it
    setMinimumWidth(360);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(20, 20, 20, 16);
    col->setSpacing(12);
    auto *title = new QLabel(u"Ubah nama & lokasi usaha *"_s, this);
    title->setFont(theme::font(16, QFont::Bold));
    col->addWidget(title);
    _nama->setPlaceholderText(u"NAMA USAHA"_s);
    _lokasi->setPlaceholderText(u"LOKASI (mis. ANCOL)"_s);
    col->addWidget(_nama);
    col->addWidget(_lokasi);
    _cancel->setCursor(Qt::PointingHandCursor);
    // The button-row look also caps the width at 560 and styles "Batal" as an outlined pill;
    // otherwise "Simpan" spans the width over a flat, right-aligned "Batal".
    if (_look.buttonRow) {
        setMaximumWidth(560);
        _cancel->setObjectName(u"outlinedCancel"_s);
        _cancel->setMinimumHeight(44);
        _cancel->setStyleSheet(u"#outlinedCancel { background: white; border: 1px solid "_s + theme::css(theme::dark())
                               + u"; border-radius: 22px; padding: 8px 22px; font-weight: 600; }"_s);
        auto *row = new QHBoxLayout;
        row->setSpacing(12);
        row->addWidget(_cancel, 1);
        row->addWidget(_save, 1);
        col->addLayout(row);
    } else {
        col->addWidget(_save);
        _cancel->setFlat(true);
        col->addWidget(_cancel, 0, Qt::AlignRight);
    }
    // No button may be the default, so Return never clicks one; together with keyPressEvent this
    // leaves Return to the line edits.
    _save->button()->setDefault(false);
    _save->button()->setAutoDefault(false);
    _cancel->setAutoDefault(false);

    // Return in the name field moves on to the location field, and Return there saves.
    connect(_nama, &QLineEdit::returnPressed, _lokasi, [this] { _lokasi->setFocus(); });
    connect(_lokasi, &QLineEdit::returnPressed, this, [this] { save(); });
    connect(_save, &SaveButton::pressed, this, [this] { save(); });
    connect(_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The dialog frees itself on close, which is why the drawer keeps it in a QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
}

void UsahaEditDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The cap is recomputed on each show, so it follows the window's current height: an 800-pixel
    // window gives at most 720.
    if (_look.buttonRow && parentWidget())
        setMaximumHeight(int(parentWidget()->window()->height() * 0.9));
}

void UsahaEditDialog::done(int result)
{
    // Only the latest requested result is kept; a second close during the save replaces it.
    if (_saving) {
        // The running save still reports; the dialog goes once it has.
        _closeWhenSaved = result;
        hide();
        return;
    }
    QDialog::done(result);
}

void UsahaEditDialog::keyPressEvent(QKeyEvent *event)
{
    // Return belongs to the fields; Esc leaves (QDialog's default).
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return;
    QDialog::keyPressEvent(event);
}

QCoro::Task<bool> UsahaEditDialog::save()
{
    if (_saving)
        co_return false;
    const QString nama = _nama->text().trimmed();
    const QString lokasi = _lokasi->text().trimmed();
    // Without a business ID nothing is sent and no notice shows, even for blank fields.
    if (!_idUsaha || _idUsaha->isEmpty())
        co_return false;
    QPointer<QWidget> page = _page;
    const UsahaEditLook look = _look;   // the notices still show if the dialog goes meanwhile
    if (nama.isEmpty() || lokasi.isEmpty()) {
        look.incomplete(page);
        co_return false;
    }
    // The dialog may be deleted across any co_await below, so the page, database and ID travel in
    // locals and self tells whether it still exists.
    QPointer self(this);
    Backend &db = _db;
    const QString idUsaha = *_idUsaha;
    // Until the flags are cleared again, done() only hides the dialog and another save() returns
    // false at once.
    _saving = true;
    _save->setBusy(true);
    bool ok = false;
    std::optional<QJsonObject> newer;
    try {
        // Only the first save reads the stored stamp. Example: read V0, the first save writes V1
        // and expects [V0, V1]; if that reply was lost and the user saves again with V2, [V0, V1,
        // V2] still matches a row that now holds V1.
        if (!_versions) {
            const std::optional<QJsonObject> row =
                co_await db.from(u"usaha"_s).select(u"updated_at"_s).eq(u"id_usaha"_s, idUsaha).maybeSingle();
            if (!row)
                throw std::runtime_error("data usaha tidak ditemukan");
            if (self)
                _versions = QVariantList{row->value(u"updated_at"_s).toVariant()};
        }
        if (!self)
            co_return false;
        const QJsonObject values{{u"nama_usaha"_s, nama}, {u"lokasi"_s, lokasi}, {u"updated_at"_s, isoLocalDateTime()}};
        // The new stamp is recorded before the request, so a write that landed without a reply is
        // still recognised by the next save.
        _versions->append(values.value(u"updated_at"_s).toVariant());
        const QVariantList expected = *_versions;
        // Ask for the changed rows back: an ID that matches no row (or one we may not change) is a
        // failure, and so is a row another device has changed since (a save that came too late
        // must not put older values back).
        const QJsonArray changed = co_await db.from(u"usaha"_s)
                                       .update(values)
                                       .eq(u"id_usaha"_s, idUsaha)
                                       .oneOf(u"updated_at"_s, expected)
                                       .select(u"id_usaha"_s)
                                       .execute();
        // An empty answer means either the ID matched nothing or updated_at has moved on; the
        // re-read tells the two apart.
        if (changed.isEmpty()) {
            newer = co_await db.from(u"usaha"_s)
                        .select(u"nama_usaha, lokasi, updated_at"_s)
                        .eq(u"id_usaha"_s, idUsaha)
                        .maybeSingle();
            if (!newer)
                throw std::runtime_error("data usaha tidak ditemukan");
            throw std::runtime_error("data usaha sudah diubah di perangkat lain, data terbaru dimuat");
        }
        ok = true;
    } catch (const std::exception &e) {
        look.failed(page, QString::fromUtf8(e.what()));
    }
    // After a conflict the version list restarts from the stored stamp alone, so the next save is
    // checked against what the fields now show.
    if (self && newer) {
        // What is stored now, for the user to edit again.
        _nama->setText(newer->value(u"nama_usaha"_s).toString());
        _lokasi->setText(newer->value(u"lokasi"_s).toString());
        _versions = QVariantList{newer->value(u"updated_at"_s).toVariant()};
    }
    if (!self)
        co_return ok;
    _saving = false;
    _save->setBusy(false);
    if (ok) {
        emit saved(nama, lokasi);
        // A slot connected to saved may have deleted the dialog, so self is checked again before
        // the notice and accept().
        if (!self)
            co_return ok;
        look.saved(page);
        accept();
    } else if (_closeWhenSaved) {
        QDialog::done(*_closeWhenSaved);
    }
    co_return ok;
}
