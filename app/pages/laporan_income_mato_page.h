#pragma once

#include <QString>
#include <QWidget>

// the income-per-mato report of one business (its screen comes later).
class LaporanIncomeMatoPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LaporanIncomeMatoPage)
public:
    explicit LaporanIncomeMatoPage(QString idUsaha, QWidget *parent = nullptr);

    const QString &idUsaha() const { return _idUsaha; }

private:
    const QString _idUsaha;
};
