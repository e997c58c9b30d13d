#include "pages/laporan_stok.h"

#include "widget/placeholder.h"

LaporanStok::LaporanStok(QString idUsaha, QWidget *parent) : QWidget(parent), _idUsaha(std::move(idUsaha))
{
    setUpPlaceholder(this, QStringLiteral("Laporan Persediaan Bahan Pokok"));
}
