/*
 * Provides the dark rounded save button. saveButtonStyle fills its stylesheet with theme colours,
 * and simpanButtonWidth sizes the button for a column. SaveButton wraps a QPushButton in padding
 * and overlays a spinner and a busy label. _busy, _label and _busyLabel are stored apart from the
 * button's text, so setLabel and setBusyLabel made while busy take effect when setBusy(false)
 * restores the idle look.
 */
#include "widget/save_button.h"
#include "widget/theme.h"

#include "widget/spinner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

QString saveButtonStyle()
{
    return uR"(
QPushButton { background-color: %1; color: white; border: none; border-radius: 25px;
              min-height: 50px; padding: 0 24px; font-weight: 600; }
QPushButton:hover { background-color: %2; }
QPushButton:pressed { background-color: %3; }
QPushButton:disabled { background-color: %4; color: %5; }
)"_s.arg(theme::css(theme::dark()), theme::css(theme::darkHover()), theme::css(theme::darkPressed()),
         theme::css(theme::darkDisabled()), theme::css(theme::onDarkDisabled()));
}

qreal simpanButtonWidth(qreal availableWidth)
{
    // Example: 300 gives 300; 500 gives 350; 700 gives 420.
    if (availableWidth <= 380)
        return availableWidth;
    if (availableWidth <= 560)
        return 0.7 * availableWidth;
    return 420;
}

SaveButton::SaveButton(QString label, AppIcon icon, QMargins padding, QWidget *parent)
    : QWidget(parent), _button(new QPushButton(this)), _spinner(new Spinner(18, Qt::white, _button)),
      _busyText(new QLabel(_button)), _label(std::move(label)), _icon(icon)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(padding);
    outer->addWidget(_button);
    // A 50-high button cannot show a radius of 30: the corners are as round as the height allows.
    _button->setStyleSheet(saveButtonStyle());
    _button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    _button->setMinimumHeight(50);
    _button->setCursor(Qt::PointingHandCursor);
    _button->setText(_label);
    _button->setIcon(appIcon(_icon, Qt::white, 20));
    _button->setIconSize(QSize(20, 20));
    auto *spin = new QHBoxLayout(_button);
    spin->setContentsMargins(0, 0, 0, 0);
    spin->setSpacing(8);
    // A stretch on each side centres the spinner and busy text as one group.
    spin->addStretch(1);
    spin->addWidget(_spinner, 0, Qt::AlignVCenter);
    spin->addWidget(_busyText, 0, Qt::AlignVCenter);
    spin->addStretch(1);
    _busyText->setObjectName(u"busyLabel"_s);
    _busyText->setStyleSheet(u"color: white; font-weight: 600; background: transparent;"_s);
    _busyText->hide();
    _spinner->hide();
    // Clicks are forwarded as pressed; while busy the button is disabled and sends none.
    connect(_button, &QPushButton::clicked, this, &SaveButton::pressed);
}

void SaveButton::setLabel(const QString &label)
{
    _label = label;
    // While busy the text stays empty; the stored label comes back when busy ends.
    if (!_busy)
        _button->setText(label);
}

void SaveButton::setBusy(bool busy)
{
    _busy = busy;
    _button->setEnabled(!busy);
    _button->setText(busy ? QString() : _label);
    // The icon is rebuilt from _icon, white at 20 px, each time busy ends.
    _button->setIcon(busy ? QIcon() : appIcon(_icon, Qt::white, 20));
    _spinner->setVisible(busy);
    _busyText->setText(_busyLabel);
    _busyText->setVisible(busy && !_busyLabel.isEmpty());
}

void SaveButton::setBusyLabel(const QString &label)
{
    _busyLabel = label;
    _busyText->setText(label);
    // While idle the label is only stored and stays hidden until setBusy(true) shows it.
    _busyText->setVisible(_busy && !label.isEmpty());
}
