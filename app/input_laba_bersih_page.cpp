#include "input_laba_bersih_page.h"

#include "widget/placeholder.h"

InputLabaBersihPage::InputLabaBersihPage(QDateTime tanggal, QWidget *parent) : QWidget(parent), _tanggal(std::move(tanggal))
{
    setUpPlaceholder(this, QStringLiteral("Penetapan Laba Bersih"), QStringLiteral("lb"));
}
