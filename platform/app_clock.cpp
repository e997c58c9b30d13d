#include "app_clock.h"

#include <optional>

namespace {

// Read and set on the UI loop only.
std::optional<QDateTime> &fixed()
{
    static std::optional<QDateTime> moment;
    return moment;
}

} // namespace

namespace app_clock {

QDateTime now()
{
    return fixed() ? *fixed() : QDateTime::currentDateTime();
}

QDate today()
{
    return now().date();
}

void fix(const QDateTime &moment)
{
    fixed() = moment.toLocalTime();
}

void release()
{
    fixed().reset();
}

} // namespace app_clock
