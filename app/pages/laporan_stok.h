#pragma once

#include <QString>
#include <QWidget>

// the stock-usage report of one business (its screen comes later).
class LaporanStok final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LaporanStok)
public:
    explicit LaporanStok(QString idUsaha, QWidget *parent = nullptr);

    const QString &idUsaha() const { return _idUsaha; }

private:
    const QString _idUsaha;
};
