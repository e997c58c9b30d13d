#pragma once
// The moment the tests hold the application's clock at (app_clock): a weekday in the middle of a
// month, far from midnight, so that this month holds yesterday and the days around it, and no step
// crosses into another day, whatever day and hour the suite runs. It lies more than a thousand days
// after 1 January 2024, the start of the income-per-mato input's "Semua Data".

#include "app_clock.h"

#include <QDateTime>

namespace test_clock {

inline QDateTime moment()
{
    return QDateTime(QDate(2027, 3, 17), QTime(10, 30));
}

inline void hold()
{
    app_clock::fix(moment());
}

} // namespace test_clock
