#pragma once

#include <QString>
#include <QWidget>

// Per-day report of a business's sales and operating expenses.
class LaporanTransaksiPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LaporanTransaksiPage)
public:
    explicit LaporanTransaksiPage(QString idUsaha, QWidget *parent = nullptr);

    const QString &idUsaha() const { return _idUsaha; }

private:
    const QString _idUsaha;
};
