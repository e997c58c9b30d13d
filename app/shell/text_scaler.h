#pragma once
// Shows every text of the application at the text scale of its window. Pages give design sizes
// (scale 1): in fonts (theme::font) and in style sheets. The scaler keeps each widget's design
// and sets what the widget shows from it, at the widget's scale (theme::textFactor) and never
// below theme::kMinTextPx: when the widget is polished, when its page gives it a new font or
// sheet, when the window's scale changes and when a page gives its subtree a scale of its own.
// What a widget shows therefore depends only on its design and the scale in force, never on the
// scales it went through. In the compact theme, buttons that keep the theme's font get the
// compact button text.

#include <QFont>
#include <QObject>

class QWidget;

class TextScaler final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TextScaler)
public:
    explicit TextScaler(QObject *parent = nullptr);   // watches every widget of the application
    ~TextScaler() override;                           // gives the application its font back

    // Once theme::currentTextScale() holds the new scale: every widget shows it.
    void apply();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _learnFont(QWidget *w);    // its page set a font of its own, or took it back
    void _learnSheet(QWidget *w);   // its page set a sheet
    void _showTree(QWidget *root);  // root, then its children, parents before children
    void _show(QWidget *w);
    void _showSheet(QWidget *w, double factor);
    void _markCompactButton(QWidget *w);
    void _themeButton(QWidget *w);
    void _showFont(QWidget *w, double factor);

    const QFont _appFont;                // the application's font before us
    const QWidget *_setting = nullptr;   // the widget we are changing: its events are ours
};
