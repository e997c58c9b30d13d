#include "feedbackPage.h"

#include "widget/placeholder.h"

FeedbackPage::FeedbackPage(QString idUsaha, QWidget *parent) : QWidget(parent), _idUsaha(std::move(idUsaha))
{
    setUpPlaceholder(this, QStringLiteral("Kirim Feedback"));
}
