#pragma once
// Carries the window's text scale to every text of the application, also to texts built before
// the scale changed: fonts set on widgets (set under the scale in force when they were built) and
// sizes written in style sheets (written unscaled, so scaled from the first show on). In the
// compact theme, buttons that keep the theme's font get the compact button text.

#include "widget/theme.h"

#include <QObject>

class QWidget;

class TextScaler final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TextScaler)
public:
    explicit TextScaler(QObject *parent = nullptr);   // watches every widget of the application
    ~TextScaler() override;

    // Before the new scale is current: notes what each widget shows under the old one.
    void prepare(theme::TextScale from);
    // Once the new scale is current and the window's own font and sheet are set.
    void apply(theme::TextScale to);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _note(QWidget *w, double factor);
    void _scale(QWidget *w, theme::TextScale scale);
    void _scaleSheet(QWidget *w, double factor);
    void _scaleFont(QWidget *w, double factor);
    void _themeButton(QWidget *w, theme::TextScale scale);

    bool _busy = false;   // our own changes raise the events we watch
};
