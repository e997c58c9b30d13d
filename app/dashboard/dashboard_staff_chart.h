#pragma once
// The lowest section of the staff dashboard: the latest take-home amount and its chart over the
// dashboard's period. Each reload starts a new read; only the newest read's answer is shown.

#include "backend/backend.h"

#include <QDateTime>
#include <QWidget>

#include <optional>

class DashboardStaffChart final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DashboardStaffChart)
public:
    explicit DashboardStaffChart(Backend &db = Backend::instance(), QWidget *parent = nullptr);

    // Reads the signed-in user's history within the optional bounds (both inclusive) and redraws.
    void reload(std::optional<QDateTime> start, std::optional<QDateTime> end);

private:
    Backend &_db;
};
