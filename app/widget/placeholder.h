#pragma once
// The stand-in body of a page whose own screen comes later: its title bar (with the business
// admin's drawer when drawerKey is given, else a back button) over a short note.

#include <QString>

class QWidget;

void setUpPlaceholder(QWidget *page, const QString &title, const QString &drawerKey = {},
                      const QString &idUsaha = {});
