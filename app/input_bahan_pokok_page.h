#pragma once

#include <QString>
#include <QWidget>

// The ingredient purchase input of one business (its screen comes later).
class InputBahanPokokPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InputBahanPokokPage)
public:
    explicit InputBahanPokokPage(QString idUsaha, QWidget *parent = nullptr);

    const QString &idUsaha() const { return _idUsaha; }

private:
    const QString _idUsaha;
};
