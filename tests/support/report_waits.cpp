/*
 * Waits for the report page tests. They poll a ReportFrame's loading state and any leftover
 * TopToast children with QTest::qWaitFor, which keeps events processed between checks.
 */
#include "report_waits.h"

#include "widget/report_frame.h"
#include "widget/top_toast.h"

#include <QTest>

void showReport(QWidget &page, const ReportFrame &frame)
{
    page.resize(1200, 800);
    page.show();
    if (!QTest::qWaitFor([&] { return !frame.loading(); }, 15000))
        qWarning("the first load did not end");
}

bool settleReport(QWidget &page, const ReportFrame &frame, int pauseMs)
{
    if (!QTest::qWaitFor([&] { return page.findChildren<TopToast *>().isEmpty() && !frame.loading(); }, 10000))
        return false;
    QTest::qWait(pauseMs);
    return QTest::qWaitFor([&] { return !frame.loading(); }, 10000);
}
