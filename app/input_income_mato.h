#pragma once

#include <QString>
#include <QWidget>

// The income-per-mato input of one business (its screen comes later).
class InputIncomeMato final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InputIncomeMato)
public:
    explicit InputIncomeMato(QString idUsaha, QWidget *parent = nullptr);

    const QString &idUsaha() const { return _idUsaha; }

private:
    const QString _idUsaha;
};
