/*
 * Builds the drawer's column from the shared header and the admin rows, then passes the header's
 * edit and settings requests and each tapped row key on as its own signals. The rows are kept as
 * key and row pairs so that a row can be found again by its key.
 */
#include "dashboard/dashboard_drawer.h"

#include <QPointer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

DashboardDrawer::DashboardDrawer(QWidget *parent) : QWidget(parent)
{
    QVBoxLayout *col = drawerColumn(this);
    QWidget *body = col->parentWidget();
    DrawerHeader::Options options;
    options.initialsWhenEmpty = QString();   // a stored empty name: an empty disc
    _header = new DrawerHeader(options, body);
    col->addWidget(_header);
    col->addSpacing(8);
    connect(_header, &DrawerHeader::editRequested, this, &DashboardDrawer::editRequested);
    connect(_header, &DrawerHeader::settingsRequested, this, &DashboardDrawer::settingsRequested);
    QPointer self(this);
    // The guard makes a tap that arrives after the drawer is destroyed emit nothing.
    _rows = addAdminDrawerItems(col, body, [self](const QString &key) {
        if (self)
            emit self->itemTapped(key);
    });
    col->addStretch();
}

DrawerItem *DashboardDrawer::itemRow(const QString &key) const
{
    // A linear search returns the first row whose key matches, or null. With no "home" row,
    // setHomeSelected does nothing.
    for (const auto &[k, row] : _rows)
        if (k == key)
            return row;
    return nullptr;
}

void DashboardDrawer::setValues(const QString &title, const QString &subtitle, const QString &location,
                                const QString &avatarUrl)
{
    // The role line is always the same fixed text; only the other four values come from the
    // caller.
    _header->setValues(title, subtitle, u"ADMIN USAHA"_s, location, avatarUrl);
}

void DashboardDrawer::setHomeSelected(bool selected)
{
    if (DrawerItem *home = itemRow(u"home"_s))
        home->setSelected(selected);
}
