/*
 * Builds the small dialogs as coroutines: each opens its dialog with open(), awaits the finished
 * signal, then reads the answer and schedules the dialog for deletion. Every dialog is parented to
 * the caller's window, so a QPointer tells after the await whether the dialog was destroyed with
 * that window, in which case the answer is empty. showNotice is not awaited; it returns a
 * self-deleting popup, and showNoticeOnce defers it to the next event-loop pass and guards it with
 * a caller-owned flag.
 */
#include "widget/dialogs.h"

#include "widget/icons.h"
#include "widget/theme.h"

#include "format.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <QCoro/QCoroSignal>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Shared by askText and askDay: "Batal" rejects and the given label accepts, both ending in
// QDialog::finished, which the coroutines await.
QDialogButtonBox *cancelAndAccept(QDialog *dialog, const QString &accept)
{
    auto *buttons = new QDialogButtonBox(dialog);
    buttons->addButton(u"Batal"_s, QDialogButtonBox::RejectRole);
    buttons->addButton(accept, QDialogButtonBox::AcceptRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

} // namespace

QCoro::Task<bool> askConfirm(QWidget *parent, QString title, QString text, QString yes)
{
    // Held in a QPointer because the box may be deleted along with its parent window while the
    // coroutine waits.
    QPointer<QMessageBox> box =
        new QMessageBox(QMessageBox::Question, title, text, QMessageBox::NoButton, parent ? parent->window() : nullptr);
    box->setObjectName(u"confirmDialog"_s);
    box->setTextFormat(Qt::PlainText);   // it may name a category or a cost someone typed
    box->addButton(u"Batal"_s, QMessageBox::RejectRole);
    QPushButton *yesButton = box->addButton(yes, QMessageBox::AcceptRole);
    yesButton->setObjectName(u"confirmYes"_s);
    box->open();
    // finished fires for every way the box closes, including Escape and the window's close button.
    co_await qCoro(box.data(), &QDialog::finished);
    if (!box)
        co_return false;
    // Only the yes button counts: Escape, closing or "Batal" give a different or null clicked
    // button, so false.
    const bool confirmed = box->clickedButton() == yesButton;
    // deleteLater, not delete, because finished is still being delivered from inside the box.
    box->deleteLater();
    co_return confirmed;
}

QCoro::Task<std::optional<QString>> askText(QWidget *parent, TextQuestion question)
{
    QPointer<QDialog> dialog = new QDialog(parent ? parent->window() : nullptr);
    dialog->setObjectName(question.dialogName);
    dialog->setWindowTitle(question.title);
    auto *layout = new QVBoxLayout(dialog);
    auto *title = new QLabel(question.title, dialog);
    title->setTextFormat(Qt::PlainText);
    title->setStyleSheet(u"font-weight: bold; font-size: 16px;"_s);
    layout->addWidget(title);
    auto *field = new QPlainTextEdit(question.initial, dialog);
    field->setObjectName(question.fieldName);
    field->setPlaceholderText(question.placeholder);
    const int line = field->fontMetrics().lineSpacing();
    // For example, a line spacing of 18 gives a field 70 pixels high.
    field->setFixedHeight(line * 3 + 16);   // up to three lines in view
    layout->addWidget(field);
    layout->addWidget(cancelAndAccept(dialog, u"Simpan"_s));
    // Width 420, height fitted to the contents.
    dialog->resize(420, dialog->sizeHint().height());
    dialog->open();
    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    if (!dialog)
        co_return std::nullopt;
    // The field is a child of the dialog, so it is read before the dialog is scheduled for
    // deletion; on cancel the text is discarded below.
    const QString text = field->toPlainText().trimmed();
    dialog->deleteLater();
    if (result != QDialog::Accepted)
        co_return std::nullopt;
    co_return text;
}

QCoro::Task<std::optional<QDate>> askDay(QWidget *parent, QDate initial, QDate first, QDate last, QString dialogName)
{
    QPointer<QDialog> dialog = new QDialog(parent ? parent->window() : nullptr);
    dialog->setObjectName(dialogName);
    dialog->setWindowTitle(u"Pilih tanggal"_s);
    dialog->setModal(true);
    auto *calendar = new QCalendarWidget(dialog);
    // The locale first: its weeks start on Sunday, and a later change of the first day leaves the
    // grid's highlight on the cell of the old layout.
    calendar->setLocale(idLocale());
    calendar->setMinimumDate(first);
    calendar->setMaximumDate(last);
    // std::clamp needs first not after last; for example, initial before first selects first.
    calendar->setSelectedDate(std::clamp(initial, first, last));
    auto *buttons = cancelAndAccept(dialog, u"Pilih"_s);
    // activated comes from a double click or Enter on a day and accepts with the date already
    // selected.
    QObject::connect(calendar, &QCalendarWidget::activated, dialog.data(), &QDialog::accept);
    auto *layout = new QVBoxLayout(dialog);
    layout->addWidget(calendar);
    layout->addWidget(buttons);
    dialog->open();
    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    if (!dialog)
        co_return std::nullopt;
    // selectedDate is read before deleteLater and stays inside first..last because of the
    // calendar's limits.
    const QDate picked = calendar->selectedDate();
    dialog->deleteLater();
    if (result != QDialog::Accepted)
        co_return std::nullopt;
    co_return picked;
}

QDialog *showNotice(QWidget *parent, const QString &title, const QStringList &paragraphs, const QString &name)
{
    QWidget *window = parent ? parent->window() : nullptr;
    // A popup closes on a click outside it, as the notice should.
    auto *dialog = new QDialog(window, Qt::Popup | Qt::FramelessWindowHint);
    dialog->setObjectName(name);
    dialog->setWindowTitle(title);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setStyleSheet(u"QDialog#%1 { background: white; border: 1px solid %2; border-radius: 16px; }"_s.arg(
        name, theme::css(theme::hairline())));
    const int windowWidth = window ? window->width() : 480;
    // For example, a 400-wide window gives 368, a 150-wide one the floor of 200, and no window
    // 440.
    const int width = windowWidth >= 480 ? 440 : std::max(200, windowWidth - 32);

    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(12);
    auto *head = new QHBoxLayout;
    auto *icon = new QLabel(dialog);
    icon->setPixmap(iconPixmap(AppIcon::Info, theme::ink(), 22));
    icon->setAlignment(Qt::AlignTop);
    auto *titleLabel = new QLabel(title, dialog);
    titleLabel->setObjectName(u"noticeTitle"_s);
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setWordWrap(true);
    QFont titleFont = titleLabel->font();
    titleFont.setPixelSize(18);
    titleFont.setBold(true);
    titleLabel->setFont(titleFont);
    // The title wraps but is capped at two lines of its font.
    titleLabel->setMaximumHeight(QFontMetrics(titleFont).lineSpacing() * 2);   // two lines at most
    titleLabel->setStyleSheet(u"color: %1;"_s.arg(theme::css(theme::text())));
    head->addWidget(icon);
    head->addWidget(titleLabel, 1);
    layout->addLayout(head);

    auto *texts = new QWidget;
    auto *column = new QVBoxLayout(texts);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    for (qsizetype i = 0; i < paragraphs.size(); ++i) {
        auto *p = new QLabel(paragraphs[i], texts);
        p->setTextFormat(Qt::PlainText);
        p->setWordWrap(true);
        // The first paragraph alone gets the bold weight.
        p->setStyleSheet(u"font-size: 14px; color: %1;%2"_s.arg(theme::css(theme::text()),
                                                              i == 0 ? u" font-weight: bold;"_s : QString()));
        column->addWidget(p);
    }
    auto *scroll = new QScrollArea(dialog);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(texts);
    layout->addWidget(scroll, 1);

    auto *ok = new QPushButton(u"Oke, mengerti"_s, dialog);
    ok->setObjectName(u"noticeOk"_s);
    ok->setCursor(Qt::PointingHandCursor);
    ok->setStyleSheet(u"QPushButton { color: %1; background: transparent; border: none; padding: 8px 14px;"
                      " font-weight: bold; }"_s.arg(theme::css(theme::dark())));
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    layout->addLayout(buttons);

    dialog->setFixedWidth(width);
    // 48 is the layout's left and right margins of 24 each; 2 is the one-pixel border on both
    // sides.
    texts->setFixedWidth(width - 48 - 2);
    const int textHeight = texts->sizeHint().height();
    const int maxHeight = window ? std::max(160, window->height() - 48) : 600;
    // 160 leaves room for the title row, the button row, spacing and margins; for example, 300 of
    // text in an 800-high window gives 460, capped at 752.
    dialog->resize(width, std::min(maxHeight, textHeight + 160));
    if (window)
        dialog->move(window->mapToGlobal(QPoint((window->width() - width) / 2,
                                                std::max(0, (window->height() - dialog->height()) / 2))));
    dialog->show();
    // Focus goes to the button after show, so Enter or Space dismisses the notice at once.
    ok->setFocus();
    return dialog;
}

void showNoticeOnce(QWidget *page, bool &shown, const QString &title, const QStringList &paragraphs,
                    const QString &name)
{
    // Once the flag is set, no further timers are queued.
    if (shown)
        return;
    // The page is the timer's context, so the call is dropped if the page is destroyed first;
    // `shown` is captured by reference and must still exist when it fires.
    QTimer::singleShot(0, page, [page, &shown, title, paragraphs, name] {
        // Checked again here because two show events before the timer fires each queue a call; the
        // first sets `shown` and the second returns without opening.
        if (!shown && page->isVisible()) {
            shown = true;
            showNotice(page, title, paragraphs, name);
        }
    });
}
