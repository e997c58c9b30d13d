#pragma once

#include <QString>
#include <QWidget>

// The daily sales and operating-expenses input of one business.
class InputTransaksiPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InputTransaksiPage)
public:
    explicit InputTransaksiPage(QString idUsaha, QWidget *parent = nullptr);

private:
    const QString _idUsaha;
};
