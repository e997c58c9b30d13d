#include "pages/auth_page.h"

AuthPage::AuthPage(QWidget *parent)
    : QWidget(parent)
{
}
