#pragma once


#include <QWidget>

// The staff member's home page (its screen comes later).
class DashboardStaff final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DashboardStaff)
public:
    explicit DashboardStaff(QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool _welcomeChecked = false;
};
