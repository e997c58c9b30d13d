#include "pages/settings_page.h"

#include "widget/placeholder.h"

SettingsPage::SettingsPage(QWidget *parent) : QWidget(parent)
{
    setUpPlaceholder(this, QStringLiteral("Pengaturan"));
}
