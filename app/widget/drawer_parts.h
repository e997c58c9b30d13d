#pragma once
// The look of the business admin's drawers: the header (avatar, title, e-mail, role badge,
// location chip, account box) and the item rows.

#include "widget/icons.h"

#include <QString>
#include <QWidget>

class QLabel;
class QToolButton;

class DrawerHeader final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DrawerHeader)
public:
    explicit DrawerHeader(QWidget *parent = nullptr);

    void setValues(const QString &title, const QString &subtitle, const QString &roleLabel,
                   const QString &location, const QString &avatarUrl);
    QString title() const;
    QString subtitle() const;
    QString location() const;
    QString initials() const;

signals:
    void editRequested();
    void settingsRequested();

private:
    QLabel *_avatar;
    QLabel *_title;
    QLabel *_subtitle;
    QLabel *_role;
    QToolButton *_locationChip;
    QString _fullTitle;
    QString _location;
};

class DrawerItem final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DrawerItem)
public:
    DrawerItem(AppIcon icon, const QString &label, bool danger = false, QWidget *parent = nullptr);

    QString label() const { return _label; }
    void setSelected(bool selected);
    bool isSelected() const { return _selected; }
    bool isDanger() const { return _danger; }

signals:
    void tapped();

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void keyPressEvent(QKeyEvent *) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;

private:
    AppIcon _icon;
    QString _label;
    bool _danger;
    bool _selected = false;
    bool _hover = false;
};

// The header avatar's initials of a title: first letter of the first word ("U" when there is
// none) and of the last word when there are two or more, upper-cased.
QString initialsFrom(const QString &title);
