#pragma once

#include <QWidget>

// Password-reset page (routes "/reset-password" and "/lupa-password").
class ResetPasswordPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ResetPasswordPage)
public:
    explicit ResetPasswordPage(QWidget *parent = nullptr);
};
