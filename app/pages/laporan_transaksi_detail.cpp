/*
 * Builds the day-detail dialog of the transaction report. showDayDetailDialog lays out a title and
 * two groups, sales first and then expenses, and detailGroup makes each one as a white rounded
 * frame with an icon, a title, the group's total and one line per item. The content sits in a
 * scroll area inside a dialog parented to the page's window. The dialog deletes itself on close
 * and is shown with open(), so the call returns at once without waiting for it to close.
 */
#include "pages/laporan_transaksi_detail.h"
#include "widget/theme.h"

#include "format.h"
#include "widget/icons.h"

#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

using namespace transaksi_report;

namespace {

// Returns a frame owned by parent. The header is row 0: the icon in column 0, the title in column
// 1 and the total in column 2. Item rows follow below, using columns 1 and 2.
QWidget *detailGroup(const QColor &color, AppIcon icon, const QString &title,
                     const QList<DetailItem> &items, double total, QWidget *parent)
{
    auto *box = new QFrame(parent);
    box->setObjectName(QStringLiteral("detailGroup_") + title);
    // The selector names this frame's own object name. Without it, the white background and
    // rounded corners would also reach the QLabels inside, since QLabel is a QFrame.
    box->setStyleSheet(QStringLiteral("QFrame#%1 { background: white; border-radius: 12px; }").arg(box->objectName()));
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(12, 10, 12, 10);
    // Only column 1 stretches, so the labels take the spare width and the amounts stay at the
    // right edge.
    grid->setColumnStretch(1, 1);
    auto *iconLabel = new QLabel(box);
    iconLabel->setPixmap(appIcon(icon, color).pixmap(20, 20));
    grid->addWidget(iconLabel, 0, 0);
    auto *titleLabel = new QLabel(title, box);
    titleLabel->setStyleSheet(QStringLiteral("font-weight: 800;"));
    grid->addWidget(titleLabel, 0, 1);
    auto *totalLabel = new QLabel(formatRupiahReal(total), box);
    totalLabel->setObjectName(QStringLiteral("groupTotal"));
    // color.name() gives the colour as "#rrggbb", so the total is drawn in the group's colour.
    totalLabel->setStyleSheet(QStringLiteral("font-weight: 800; color: %1;").arg(color.name()));
    grid->addWidget(totalLabel, 0, 2, Qt::AlignRight);
    // With no items, a single "Tidak ada data" row spans columns 1 and 2, and the group keeps its
    // header and total.
    if (items.isEmpty()) {
        grid->addWidget(new QLabel(QStringLiteral("Tidak ada data"), box), 1, 1, 1, 2, Qt::AlignLeft);
        return box;
    }
    int row = 1;
    for (const DetailItem &item : items) {
        auto *label = new QLabel(item.label, box);
        label->setTextFormat(Qt::PlainText);   // typed by a user: never markup
        label->setWordWrap(true);
        grid->addWidget(label, row, 1);
        grid->addWidget(new QLabel(formatRupiahReal(item.jumlah), box), row, 2, Qt::AlignRight);
        ++row;
    }
    return box;
}

} // namespace

QDialog *showDayDetailDialog(QWidget *page, const QString &day, const DayDetail &detail)
{
    // page may be null; the dialog then has no parent and its size is based on 800 by 600.
    QWidget *window = page ? page->window() : nullptr;
    auto *dialog = new QDialog(window);
    dialog->setObjectName(QStringLiteral("detailDialog"));
    // The returned pointer is only valid until the dialog closes, so a caller keeping it must
    // guard it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("Detail Transaksi"));
    auto *outer = new QVBoxLayout(dialog);
    auto *scroll = new QScrollArea(dialog);
    // Resizable, so the groups widen with the dialog instead of keeping their hint width.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    auto *column = new QVBoxLayout(content);
    auto *title = new QLabel(QStringLiteral("Detail Transaksi ") + dateLabel(day), content);
    title->setObjectName(QStringLiteral("detailTitle"));
    title->setStyleSheet(QStringLiteral("font-weight: 800; font-size: 16px;"));
    column->addWidget(title);
    column->addWidget(detailGroup(theme::success(), AppIcon::PlusCircle, QStringLiteral("penjualan"),
                                  detail.penjualan, detail.totalPenjualan, content));
    column->addWidget(detailGroup(theme::danger(), AppIcon::MinusCircle, QStringLiteral("beban_usaha"),
                                  detail.beban, detail.totalBeban, content));
    column->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll);
    auto *close = new QPushButton(QStringLiteral("Tutup"), dialog);
    close->setFlat(true);
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(close);
    outer->addLayout(buttons);

    // At most the smaller of 92 % of the window's width and 720, and 90 % of its height.
    const QSize area = window ? window->size() : QSize(800, 600);
    const int width = std::min(int(area.width() * 0.92), 720);
    // For a 1000 by 700 window: width = min(920, 720) = 720; with a content hint of 400, height =
    // min(630, 480) = 480, and the dialog may grow to at most 630 high.
    const int height = std::min(int(area.height() * 0.9), content->sizeHint().height() + 80);
    dialog->setMaximumSize(width, int(area.height() * 0.9));
    dialog->resize(width, height);
    // open() shows the dialog window-modal and returns immediately.
    dialog->open();
    return dialog;
}
