#pragma once

#include <QString>
#include <QWidget>

// The feedback page (its screen comes later).
class FeedbackPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FeedbackPage)
public:
    explicit FeedbackPage(QString idUsaha, QWidget *parent = nullptr);

    const QString &idUsaha() const { return _idUsaha; }

private:
    const QString _idUsaha;
};
