#pragma once
// The business admin dashboard's own drawer: the shared header and rows, with no leave check.
// It only reports what was tapped; the dashboard acts.

#include "widget/drawer_parts.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

class DashboardDrawer final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DashboardDrawer)
public:
    explicit DashboardDrawer(QWidget *parent = nullptr);

    DrawerHeader *header() const { return _header; }
    DrawerItem *itemRow(const QString &key) const;   // "home" .. "feedback", "logout"
    // title and location as shown (upper case, "—" for none).
    void setValues(const QString &title, const QString &subtitle, const QString &location, const QString &avatarUrl);
    void setHomeSelected(bool selected);

signals:
    void itemTapped(const QString &key);
    void editRequested();
    void settingsRequested();

private:
    DrawerHeader *_header;
    QList<QPair<QString, DrawerItem *>> _rows;
};
