/*
 * Builds the unsaved-changes dialog and runs it, and the leave check, as coroutines. `buildDialog`
 * makes a modal dialog whose three buttons each finish it with a `DiscardAction` value.
 * `confirmDiscardDialog` opens it, awaits `finished`, schedules its deletion and maps the result
 * code back to an answer. `confirmLeaveIfDirty` answers without the dialog when the page is clean
 * or holds nothing meaningful. Otherwise it awaits the dialog and runs the page's save for the
 * Save answer.
 */
#include "widget/leave_check_dialog.h"
#include "widget/theme.h"

#include <QCoro/QCoroSignal>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QDialog *buildDialog(QWidget *anchor, const QString &text)
{
    // Parented to the anchor's top-level window, so it is a window of its own over it; with a null
    // anchor the dialog has no parent.
    auto *dialog = new QDialog(anchor ? anchor->window() : nullptr);
    dialog->setObjectName(QString::fromLatin1(kLeaveCheckDialogName));
    dialog->setWindowTitle(u"Perubahan belum disimpan"_s);
    dialog->setModal(true);
    dialog->setStyleSheet(u"QDialog { background: white; border-radius: 16px; }"
                          u"QLabel { color: "_s + theme::css(theme::text()) + u"; }"
                          u"QPushButton { padding: 8px 14px; border-radius: 18px; }"
                          u"QPushButton[flat=\"true\"] { color: "_s
                              + theme::css(theme::dark()) + u"; background: transparent; }"
                          u"QPushButton#simpanSekarang { color: white; background: "_s
                              + theme::css(theme::dark()) + u"; }"_s);

    auto *title = new QLabel(u"Perubahan belum disimpan"_s, dialog);
    QFont titleFont = title->font();
    titleFont.setPointSize(18);
    titleFont.setBold(true);
    title->setFont(titleFont);
    auto *body = new QLabel(text, dialog);
    QFont bodyFont = body->font();
    bodyFont.setPointSize(14);
    body->setFont(bodyFont);
    body->setWordWrap(true);

    auto *batal = new QPushButton(u"Batal"_s, dialog);
    batal->setFlat(true);
    auto *tinggalkan = new QPushButton(u"Tinggalkan"_s, dialog);
    tinggalkan->setFlat(true);
    auto *simpan = new QPushButton(dialog->style()->standardIcon(QStyle::SP_DialogSaveButton), u"Simpan sekarang"_s, dialog);
    // The object name matches the `#simpanSekarang` rule of the style sheet, which gives this
    // button its filled dark look; as default button it takes Enter.
    simpan->setObjectName(u"simpanSekarang"_s);
    simpan->setDefault(true);
    // Each button ends the dialog with its enum value as the result code, which `finished` then
    // carries.
    QObject::connect(batal, &QPushButton::clicked, dialog, [dialog] { dialog->done(int(DiscardAction::Cancel)); });
    QObject::connect(tinggalkan, &QPushButton::clicked, dialog, [dialog] { dialog->done(int(DiscardAction::Discard)); });
    QObject::connect(simpan, &QPushButton::clicked, dialog, [dialog] { dialog->done(int(DiscardAction::Save)); });

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(batal);
    buttons->addWidget(tinggalkan);
    buttons->addWidget(simpan);
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(12);
    layout->addWidget(title);
    layout->addWidget(body);
    layout->addLayout(buttons);
    dialog->setMinimumWidth(360);
    return dialog;
}

} // namespace

QCoro::Task<DiscardAction> confirmDiscardDialog(QWidget *anchor, QString text)
{
    // Guarded because the dialog may be destroyed while the coroutine waits, for example together
    // with its parent window; then the pointer is null and nothing is deleted.
    QPointer<QDialog> dialog = buildDialog(anchor, text);
    // `open` returns at once; the coroutine suspends on `finished` instead of blocking in a local
    // event loop.
    dialog->open();
    // Rejected (Esc, close) gives QDialog::Rejected, which is Cancel's value.
    static_assert(int(DiscardAction::Cancel) == QDialog::Rejected);
    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    if (dialog)
        dialog->deleteLater();
    switch (result) {
    case int(DiscardAction::Discard):
        co_return DiscardAction::Discard;
    case int(DiscardAction::Save):
        co_return DiscardAction::Save;
    // Any other code, including Rejected, answers Cancel.
    default:
        co_return DiscardAction::Cancel;
    }
}

QCoro::Task<bool> confirmLeaveIfDirty(QWidget *page, LeaveCheck check)
{
    if (!check.isDirty())
        co_return true;
    // An empty `hasMeaningfulDraft` skips this test. A dirty page with nothing worth keeping is
    // marked clean and left without asking.
    if (check.hasMeaningfulDraft && !check.hasMeaningfulDraft()) {
        check.markClean();
        co_return true;
    }
    // Tracks the page across the await: if it is destroyed while the dialog is open, the answer is
    // false.
    QPointer self(page);
    // Started outside the co_await: g++ 12 mishandles temporaries of a ?: around co_await.
    QCoro::Task<DiscardAction> dialog =
        check.text.isEmpty() ? confirmDiscardDialog(page) : confirmDiscardDialog(page, check.text);
    const DiscardAction action = co_await std::move(dialog);
    if (!self)
        co_return false;
    switch (action) {
    case DiscardAction::Save:
        if (check.saveSucceeded) {
            const bool saved = co_await check.saveSucceeded();
            // The page may have gone away during the save itself, so it is checked again.
            co_return saved && self;
        }
        // The plain save is awaited but has no outcome to test, so the answer is yes either way.
        co_await check.save();
        co_return true;
    case DiscardAction::Discard:
        co_return true;
    case DiscardAction::Cancel:
        break;
    }
    co_return false;
}
