#pragma once


#include <QWidget>

// The settings page (its screen comes later).
class SettingsPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsPage)
public:
    explicit SettingsPage(QWidget *parent = nullptr);
};
