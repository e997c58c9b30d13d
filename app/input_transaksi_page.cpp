#include "input_transaksi_page.h"

#include <utility>

InputTransaksiPage::InputTransaksiPage(QString idUsaha, QWidget *parent)
    : QWidget(parent), _idUsaha(std::move(idUsaha))
{
}
