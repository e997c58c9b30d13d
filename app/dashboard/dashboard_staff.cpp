#include "dashboard/dashboard_staff.h"

#include "model/welcome.h"
#include "widget/navigator.h"
#include "widget/placeholder.h"
#include "widget/top_toast.h"

#include <QPointer>
#include <QTimer>

using namespace Qt::StringLiterals;

DashboardStaff::DashboardStaff(QWidget *parent) : QWidget(parent)
{
    setUpPlaceholder(this, u"Dashboard"_s);
}

void DashboardStaff::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (_welcomeChecked)
        return;
    _welcomeChecked = true;
    const QVariantMap args = Navigator::arguments(this);
    if (!welcomeRequested(args))
        return;
    const QString text = staffWelcomeText(args);
    QPointer self(this);
    QTimer::singleShot(0, this, [self, text] {
        if (self)
            showTopToast(self, text, AppIcon::CheckCircle, std::chrono::milliseconds(1600));
    });
}
