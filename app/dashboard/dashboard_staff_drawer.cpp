/*
 * Builds the drawer column: a header without edit or settings buttons, then two rows split by
 * dividers, with each row's tap forwarded as its own signal. setValues fills the header and always
 * passes the role "Karyawan".
 */
#include "dashboard/dashboard_staff_drawer.h"

#include <QVBoxLayout>

using namespace Qt::StringLiterals;

StaffDrawer::StaffDrawer(QWidget *parent) : QWidget(parent)
{
    QVBoxLayout *col = drawerColumn(this);
    // The rows are parented to the widget the column is set on, not to the drawer itself.
    QWidget *body = col->parentWidget();
    DrawerHeader::Options options;
    options.accountText = u"Akun aktif – akses Karyawan"_s;
    options.editButton = false;
    options.settingsButton = false;
    options.initialsWhenEmpty = QString();
    _header = new DrawerHeader(options, body);
    // Two rows leave the column room to spare: it goes below them, not into the header.
    _header->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    col->addWidget(_header);
    addDrawerDivider(col, body);
    _feedback = new DrawerItem(AppIcon::Feedback, u"Kirim Feedback"_s, false, body);
    col->addWidget(_feedback);
    addDrawerDivider(col, body);
    _logout = new DrawerItem(AppIcon::Logout, u"Keluar"_s, true, body);
    col->addWidget(_logout);
    // The stretch keeps the rows at the top of a taller drawer.
    col->addStretch();
    // Signal-to-signal connections: the drawer does nothing itself on a tap.
    connect(_feedback, &DrawerItem::tapped, this, &StaffDrawer::feedbackTapped);
    connect(_logout, &DrawerItem::tapped, this, &StaffDrawer::logoutTapped);
}

void StaffDrawer::setValues(const QString &title, const QString &subtitle, const QString &location,
                            const QString &avatarUrl)
{
    _header->setValues(title, subtitle, u"Karyawan"_s, location, avatarUrl);
}
