#include "pages/laporan_transaksi_page.h"

#include <QLabel>
#include <QVBoxLayout>

LaporanTransaksiPage::LaporanTransaksiPage(QString idUsaha, QWidget *parent)
    : QWidget(parent), _idUsaha(std::move(idUsaha))
{
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Laporan Transaksi"), this));
}
