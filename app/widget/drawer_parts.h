#pragma once
// The look of the business admin's drawers: the header (avatar, title, e-mail, role badge,
// location chip, account box) and the item rows.

#include "widget/icons.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

#include <functional>

class ElidedLabel;
class QLabel;
class QScrollArea;
class QToolButton;

class DrawerHeader final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DrawerHeader)
public:
    // What differs between the drawers that share this header.
    struct Options
    {
        QString accountText = QStringLiteral("Akun aktif – akses admin");
        bool editButton = true;       // the pencil (and the location chip) send editRequested
        bool settingsButton = true;   // the gear sends settingsRequested
        QString initialsWhenEmpty = QStringLiteral("U");
    };

    explicit DrawerHeader(QWidget *parent = nullptr);
    explicit DrawerHeader(Options options, QWidget *parent = nullptr);

    void setValues(const QString &title, const QString &subtitle, const QString &roleLabel,
                   const QString &location, const QString &avatarUrl);
    QString title() const;
    QString subtitle() const;
    QString location() const;
    QString initials() const;
    QString accountText() const;
    QToolButton *editButton() const { return _edit; }
    QToolButton *settingsButton() const { return _gear; }

signals:
    void editRequested();
    void settingsRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLabel *_avatar;
    QLabel *_title;
    ElidedLabel *_subtitle;
    QLabel *_role;
    QToolButton *_locationChip;
    QScrollArea *_chipScroll = nullptr;
    QToolButton *_edit = nullptr;
    QToolButton *_gear = nullptr;
    QLabel *_accountText = nullptr;
    Options _options;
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

class QVBoxLayout;

// The white, scrolling column of a drawer's content; the caller fills the returned layout.
QVBoxLayout *drawerColumn(QWidget *drawer);

// A thin rule between groups of rows.
void addDrawerDivider(QVBoxLayout *col, QWidget *body);

// The business admin's rows in their order, appended to col: "home", "bbp", "pbp", "trx", "lb",
// "mato", a divider, "log", "feedback" and "logout" (the danger row). Each row's tap calls onTap
// with its key.
QList<QPair<QString, DrawerItem *>> addAdminDrawerItems(QVBoxLayout *col, QWidget *body,
                                                        const std::function<void(const QString &key)> &onTap);
