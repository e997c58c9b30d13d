#pragma once

#include <QDateTime>
#include <QWidget>

// The net-profit input of a period that starts and ends on tanggal (its screen comes later).
class InputLabaBersihPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InputLabaBersihPage)
public:
    explicit InputLabaBersihPage(QDateTime tanggal, QWidget *parent = nullptr);

    const QDateTime &tanggal() const { return _tanggal; }

private:
    const QDateTime _tanggal;
};
