#pragma once
// The staff dashboard's drawer: the shared header with the role "Karyawan" and no edit or settings
// button, then "Kirim Feedback" and the danger row "Keluar". It only reports what was tapped.

#include "widget/drawer_parts.h"

#include <QString>
#include <QWidget>

class StaffDrawer final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StaffDrawer)
public:
    explicit StaffDrawer(QWidget *parent = nullptr);

    DrawerHeader *header() const { return _header; }
    DrawerItem *feedbackRow() const { return _feedback; }
    DrawerItem *logoutRow() const { return _logout; }
    // title and location as shown ("NAMA USAHA", "[LOKASI]" before they are known).
    void setValues(const QString &title, const QString &subtitle, const QString &location, const QString &avatarUrl);

signals:
    void feedbackTapped();
    void logoutTapped();

private:
    DrawerHeader *_header;
    DrawerItem *_feedback;
    DrawerItem *_logout;
};
