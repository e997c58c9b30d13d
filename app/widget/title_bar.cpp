#include "widget/title_bar.h"

#include "widget/theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

// On a narrow window the title gives way, elided, so that the actions beside it stay whole.
class TitleLabel final : public QLabel
{
public:
    using QLabel::QLabel;

    QSize minimumSizeHint() const override
    {
        return {fontMetrics().horizontalAdvance(u"MM\u2026"_s), QLabel::minimumSizeHint().height()};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setPen(palette().color(QPalette::WindowText));
        const QRect r = contentsRect();
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, r.width());
        p.drawText(r, int(alignment()), shown);
        // The whole title stays one hover away while it is cut.
        if (const QString tip = shown == text() ? QString() : text(); toolTip() != tip)
            setToolTip(tip);
    }
};

} // namespace

QToolButton *makeIconButton(AppIcon icon, const QString &tooltip, QWidget *parent, int iconSize)
{
    auto *b = new QToolButton(parent);
    b->setIcon(appIcon(icon, theme::ink(), iconSize));
    b->setIconSize(QSize(iconSize, iconSize));
    b->setToolTip(tooltip);
    b->setAccessibleName(tooltip);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(u"QToolButton { border: none; border-radius: 20px; padding: 8px; background: transparent; }"
                     "QToolButton:hover { background: "_s + theme::css(theme::hover()) + u"; }"_s);
    return b;
}

TitleBar::TitleBar(const QString &title, QWidget *parent)
    : QWidget(parent), _title(new TitleLabel(title, this)), _menu(makeIconButton(AppIcon::Menu, u"Menu"_s, this)),
      _back(makeIconButton(AppIcon::Back, u"Kembali"_s, this)), _actions(new QHBoxLayout)
{
    _title->setTextFormat(Qt::PlainText);   // a business's name may stand here
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(4);
    row->addWidget(_menu);
    row->addWidget(_back);
    row->addWidget(_title, 1);
    row->addLayout(_actions);
    _title->setTextInteractionFlags(Qt::NoTextInteraction);
    _menu->setObjectName(u"menuButton"_s);
    _back->setObjectName(u"backButton"_s);
    _menu->hide();
    _back->hide();
    connect(_menu, &QToolButton::clicked, this, &TitleBar::menuRequested);
    connect(_back, &QToolButton::clicked, this, &TitleBar::backRequested);
    _applyMetrics();
}

void TitleBar::setTitle(const QString &title)
{
    _title->setText(title);
}

QString TitleBar::title() const
{
    return _title->text();
}

void TitleBar::setMenuVisible(bool visible)
{
    _menu->setVisible(visible);
}

void TitleBar::setBackVisible(bool visible)
{
    _back->setVisible(visible);
}

QToolButton *TitleBar::addAction(AppIcon icon, const QString &tooltip)
{
    QToolButton *b = makeIconButton(icon, tooltip, this);
    _actions->addWidget(b);
    return b;
}

void TitleBar::addWidget(QWidget *widget)
{
    _actions->addWidget(widget);
}

void TitleBar::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange)
        _applyMetrics();
    QWidget::changeEvent(event);
}

void TitleBar::_applyMetrics()
{
    const bool compact = theme::currentTextScale().compact;
    // Title 18 bold (16 and a 52-high bar in the compact theme).
    QFont f = theme::font(compact ? 16 : 18, QFont::Bold);
    _title->setFont(f);
    QPalette p = _title->palette();
    p.setColor(QPalette::WindowText, theme::ink());
    _title->setPalette(p);
    setFixedHeight(compact ? 52 : 56);
}
