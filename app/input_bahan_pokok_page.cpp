#include "input_bahan_pokok_page.h"

#include "widget/placeholder.h"

InputBahanPokokPage::InputBahanPokokPage(QString idUsaha, QWidget *parent) : QWidget(parent), _idUsaha(std::move(idUsaha))
{
    setUpPlaceholder(this, QStringLiteral("Input Beban Pokok Penjualan"), QStringLiteral("bbp"), _idUsaha);
}
