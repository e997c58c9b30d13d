#include "widget/dialogs.h"

#include "format.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <QCoro/QCoroSignal>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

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
    QPointer<QMessageBox> box =
        new QMessageBox(QMessageBox::Question, title, text, QMessageBox::NoButton, parent ? parent->window() : nullptr);
    box->setObjectName(u"confirmDialog"_s);
    box->addButton(u"Batal"_s, QMessageBox::RejectRole);
    QPushButton *yesButton = box->addButton(yes, QMessageBox::AcceptRole);
    yesButton->setObjectName(u"confirmYes"_s);
    box->open();
    co_await qCoro(box.data(), &QDialog::finished);
    if (!box)
        co_return false;
    const bool confirmed = box->clickedButton() == yesButton;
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
    title->setStyleSheet(u"font-weight: bold; font-size: 16px;"_s);
    layout->addWidget(title);
    auto *field = new QPlainTextEdit(question.initial, dialog);
    field->setObjectName(question.fieldName);
    field->setPlaceholderText(question.placeholder);
    const int line = field->fontMetrics().lineSpacing();
    field->setFixedHeight(line * 3 + 16);   // up to three lines in view
    layout->addWidget(field);
    layout->addWidget(cancelAndAccept(dialog, u"Simpan"_s));
    dialog->resize(420, dialog->sizeHint().height());
    dialog->open();
    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    if (!dialog)
        co_return std::nullopt;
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
    calendar->setMinimumDate(first);
    calendar->setMaximumDate(last);
    calendar->setSelectedDate(std::clamp(initial, first, last));
    calendar->setLocale(idLocale());
    auto *buttons = cancelAndAccept(dialog, u"Pilih"_s);
    QObject::connect(calendar, &QCalendarWidget::activated, dialog.data(), &QDialog::accept);
    auto *layout = new QVBoxLayout(dialog);
    layout->addWidget(calendar);
    layout->addWidget(buttons);
    dialog->open();
    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    if (!dialog)
        co_return std::nullopt;
    const QDate picked = calendar->selectedDate();
    dialog->deleteLater();
    if (result != QDialog::Accepted)
        co_return std::nullopt;
    co_return picked;
}
