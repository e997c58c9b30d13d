#include "pages/reset_password_page.h"

ResetPasswordPage::ResetPasswordPage(QWidget *parent)
    : QWidget(parent)
{
}
