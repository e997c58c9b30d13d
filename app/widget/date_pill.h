#pragma once

#include <QFrame>

class QLabel;

// A rounded pale-pink pill with a calendar icon, a small grey caption and the date in bold.
// It has no action of its own beyond reporting a click. A disabled pill is shown at 40 %.
class DatePill final : public QFrame
{
    Q_OBJECT
public:
    DatePill(const QString &label, const QString &value, QWidget *parent = nullptr);
    void setValue(const QString &value);
    void setLabel(const QString &label);
    QString value() const;
    QString label() const;

signals:
    void clicked();

protected:
    void changeEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void _restyle();

    QLabel *_icon = nullptr;
    QLabel *_label = nullptr;
    QLabel *_value = nullptr;
};
