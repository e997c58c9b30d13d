#pragma once

// The leave check of the input pages: a page with unsaved input asks before it is left or its day
// or category changes.

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

#include <functional>

// The answers of the dialog.
enum class DiscardAction { Cancel, Discard, Save };

inline constexpr auto kLeaveCheckDialogName = "leaveCheckDialog";

// "Perubahan belum disimpan" with "Batal", "Tinggalkan" and "Simpan sekarang". A tap outside does
// not close it; closing it without an answer (Esc, the window's close) counts as Cancel. The dialog
// is a window of its own over `anchor`'s window.
QCoro::Task<DiscardAction> confirmDiscardDialog(
    QWidget *anchor, QString text = QStringLiteral("Kamu sudah mengubah data tapi belum menekan Simpan. Mau gimana?"));

struct LeaveCheck {
    std::function<bool()> isDirty;
    std::function<bool()> hasMeaningfulDraft;   // empty: every dirty page asks
    std::function<void()> markClean;
    std::function<QCoro::Task<>()> save;        // the page's own save, toasts included
    // Set by pages that may be left only after a successful save: the save, answering whether it
    // succeeded. When set it is used instead of `save`.
    std::function<QCoro::Task<bool>()> saveSucceeded;
    QString text;                               // empty: the dialog's default text
};

// True when the page may be left. Not dirty: yes. Dirty with nothing meaningful: clean, yes.
// Otherwise the dialog: Save runs the save and answers yes whatever its outcome (with
// `saveSucceeded`: yes only when it succeeded and the page is still there), Discard answers yes
// and leaves the page as it is, Cancel answers no. No when `page` went away meanwhile.
QCoro::Task<bool> confirmLeaveIfDirty(QWidget *page, LeaveCheck check);
