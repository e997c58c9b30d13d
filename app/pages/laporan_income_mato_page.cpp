#include "pages/laporan_income_mato_page.h"

#include "widget/placeholder.h"

LaporanIncomeMatoPage::LaporanIncomeMatoPage(QString idUsaha, QWidget *parent) : QWidget(parent), _idUsaha(std::move(idUsaha))
{
    setUpPlaceholder(this, QStringLiteral("Laporan Income per mato"));
}
