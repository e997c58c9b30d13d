#include "log_page.h"

#include "widget/placeholder.h"

LogPage::LogPage(QWidget *parent) : QWidget(parent)
{
    setUpPlaceholder(this, QStringLiteral("Log Aktivitas"));
}
