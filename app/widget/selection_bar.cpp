/*
 * Builds the bottom bar of select mode: a bold count label and three buttons wrapped by WrapRow.
 * Button clicks are forwarded unchanged as signals. The owner calls setState after each selection
 * change to update the count text, the toggle button's text and icon, and which buttons are
 * enabled. The constructor starts the bar at zero selected with no rows.
 */
#include "widget/selection_bar.h"
#include "widget/theme.h"

#include "widget/icons.h"
#include "widget/wrap_row.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

SelectionBar::SelectionBar(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("selectionBar"));
    // Selectors match the outlined property and the deleteSelected object name given to the
    // buttons below.
    setStyleSheet(QStringLiteral(
        "#selectionBar { background: white; border-top: 1px solid ")
            + theme::css(theme::divider()) + QStringLiteral("; }"
        "QPushButton[outlined=\"true\"] { background: transparent; border: 1px solid ")
            + theme::css(theme::hint()) + QStringLiteral(";"
        " border-radius: 12px; padding: 5px 12px; }"
        "QPushButton#deleteSelected { background: ")
            + theme::css(theme::accent()) + QStringLiteral("; color: white; border-radius: 12px; padding: 5px 14px; }"
        "QPushButton#deleteSelected:disabled { background: ")
            + theme::css(theme::accentDisabled()) + QStringLiteral("; }"));
    auto *frame = new QHBoxLayout(this);
    frame->setContentsMargins(16, 10, 16, 10);
    _count = new QLabel;
    _count->setStyleSheet(QStringLiteral("font-weight: bold;"));
    // The count label is the row's leading widget; the three buttons are added after it as
    // trailing widgets.
    auto *row = new WrapRow(_count, this);   // the count above the buttons on a narrow window
    frame->addWidget(row);
    _toggleAll = new QPushButton(this);
    _toggleAll->setProperty("outlined", true);
    _cancel = new QPushButton(QStringLiteral("Batal"), this);
    _cancel->setProperty("outlined", true);
    _delete = new QPushButton(appIcon(AppIcon::Delete, Qt::white), QStringLiteral("Hapus Terpilih"), this);
    _delete->setObjectName(QStringLiteral("deleteSelected"));
    row->addTrailing(_toggleAll);
    row->addTrailing(_cancel);
    row->addTrailing(_delete);
    connect(_toggleAll, &QPushButton::clicked, this, &SelectionBar::toggleAllClicked);
    connect(_cancel, &QPushButton::clicked, this, &SelectionBar::cancelClicked);
    connect(_delete, &QPushButton::clicked, this, &SelectionBar::deleteClicked);
    setState(0, false, false);
}

void SelectionBar::setState(int count, bool allSelected, bool hasRows)
{
    _count->setText(QStringLiteral("%1 dipilih").arg(count));
    // The toggle shows the action it performs next: clear all when every row is selected,
    // otherwise select all.
    _toggleAll->setText(allSelected ? QStringLiteral("Batalkan Semua") : QStringLiteral("Pilih Semua"));
    _toggleAll->setIcon(appIcon(allSelected ? AppIcon::SelectAll : AppIcon::Checklist));
    // Select-all has nothing to act on without rows, and delete is disabled while nothing is
    // selected.
    _toggleAll->setEnabled(hasRows);
    _delete->setEnabled(count > 0);
}
