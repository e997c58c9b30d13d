#pragma once

#include <QString>
#include <QWidget>

// The daily stock input of one business (its screen comes later).
class InputPBP final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InputPBP)
public:
    explicit InputPBP(QString idUsaha, QWidget *parent = nullptr);

    const QString &idUsaha() const { return _idUsaha; }

private:
    const QString _idUsaha;
};
