#pragma once
// The application's "now" and "today": the system clock, or a moment a test holds still. Pages,
// services and formats read the date and time here, so a test fixes one moment and every page
// agrees with it on any day and at any hour. The backend client's token times keep the system
// clock: the server's tokens run on it.

#include <QDate>
#include <QDateTime>

namespace app_clock {

// Local time.
QDateTime now();
QDate today();

// Tests: now() answers moment (local time) until fixed again or released; timers keep running.
void fix(const QDateTime &moment);
void release();

} // namespace app_clock
