#pragma once
// A page's title bar: no fill of its own, black-at-87 % foreground, bold title; an optional menu
// button (opens the page's drawer) or back button, and action buttons at the right, or on a row
// under the title when the two do not fit side by side.

#include "widget/icons.h"

#include <QString>
#include <QWidget>

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QToolButton;

class TitleBar final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TitleBar)
public:
    explicit TitleBar(const QString &title, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    void setTitleCentered(bool centered);   // centred on the bar (left-aligned by default)
    QString title() const;
    void setMenuVisible(bool visible);    // the menu button emits menuRequested
    void setBackVisible(bool visible);    // the back button emits backRequested
    QToolButton *addAction(AppIcon icon, const QString &tooltip);
    void addWidget(QWidget *widget);

signals:
    void menuRequested();
    void backRequested();

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void _applyMetrics();
    void _wrapActions();
    void _placeActions(bool under);

    QLabel *_title;
    QToolButton *_menu;
    QToolButton *_back;
    QWidget *_actionsBox;
    QHBoxLayout *_actions;
    QGridLayout *_grid;
    bool _actionsUnder = false;
};

// A round icon button in the title bar's look.
QToolButton *makeIconButton(AppIcon icon, const QString &tooltip, QWidget *parent, int iconSize = 24);
