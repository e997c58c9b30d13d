#pragma once


#include <QWidget>

// The activity-log viewer (its screen comes later).
class LogPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LogPage)
public:
    explicit LogPage(QWidget *parent = nullptr);
};
