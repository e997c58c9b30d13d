#pragma once

#include <QString>
#include <QWidget>

// The business admin's home page (its screen comes later).
class Dashboardusaha final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Dashboardusaha)
public:
    explicit Dashboardusaha(QString idUsaha, QString namausaha, QWidget *parent = nullptr);

    const QString &idUsaha() const { return _idUsaha; }
    const QString &namausaha() const { return _namausaha; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    const QString _idUsaha;
    const QString _namausaha;
    bool _welcomeChecked = false;
};
