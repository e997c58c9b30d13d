#include "dashboard/dashboard_staff_chart.h"

DashboardStaffChart::DashboardStaffChart(Backend &db, QWidget *parent) : QWidget(parent), _db(db)
{
}

void DashboardStaffChart::reload(std::optional<QDateTime>, std::optional<QDateTime>)
{
}
