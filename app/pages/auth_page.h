#pragma once

#include <QWidget>

// Sign-in and registration page (routes "/login" and "/register").
class AuthPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AuthPage)
public:
    explicit AuthPage(QWidget *parent = nullptr);
};
