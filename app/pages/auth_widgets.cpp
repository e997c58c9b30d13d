/*
 * Builds the shared widgets of the sign-in page: centred card frames with a shadow and a title,
 * styled fields and buttons, tabs, and a transparent scroll area over the wallpaper. Fields and
 * buttons carry dynamic properties that later calls read back. setFieldLabel finds a field's
 * caption through one of them, and setButtonBusy restores a button's label through the other after
 * replacing it with a spinner. productWebPage joins the configured web site with a path.
 */
#include "pages/auth_widgets.h"
#include "app_settings.h"
#include "widget/theme.h"

#include "widget/app_background.h"
#include "widget/spinner.h"

#include <QAction>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Property on a field holding its caption QLabel as a QObject pointer; textField sets it and
// setFieldLabel reads it.
const char kLabelProperty[] = "authFieldLabel";
// Property on a primary button holding its label text, which setButtonBusy puts back when the
// spinner goes away.
const char kLabelTextProperty[] = "authButtonLabel";

// Draws a 40×40 eye outline with a pupil. When visible is false a diagonal stroke crosses it, so
// the icon always shows the field's current state, starting crossed while the text is hidden.
QIcon eyeIcon(bool visible)
{
    QPixmap pix(40, 40);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(theme::subtleInk(), 3));
    p.drawEllipse(QRectF(4, 11, 32, 18));
    p.setBrush(theme::subtleInk());
    p.drawEllipse(QPointF(20, 20), 5, 5);
    if (!visible)
        p.drawLine(QPointF(6, 34), QPointF(34, 6));
    return QIcon(pix);
}

} // namespace

// The frame sits between two equal stretches in the outer row, so it stays centred at whatever
// width sizeAuthCard fixes. The result holds the outer widget, the frame and the column that
// further content is added to.
AuthCard authCard(const QString &title)
{
    auto *outer = new QWidget;
    auto *row = new QHBoxLayout(outer);
    row->setContentsMargins(0, 0, 0, 0);

    auto *frame = new QFrame;
    frame->setObjectName(u"authCard"_s);
    frame->setStyleSheet(u"QFrame#authCard { background: "_s
        + theme::css(theme::veiledWhite()) + u"; border-radius: 18px; }"_s);
    // Parented to the frame, so the effect is destroyed with the frame.
    auto *shadow = new QGraphicsDropShadowEffect(frame);
    shadow->setBlurRadius(24);
    shadow->setOffset(0, 6);
    shadow->setColor(theme::cardShadow());
    frame->setGraphicsEffect(shadow);
    row->addStretch(1);
    row->addWidget(frame);
    row->addStretch(1);

    auto *col = new QVBoxLayout(frame);
    col->setContentsMargins(24, 20, 24, 20);
    col->setSpacing(10);
    auto *heading = new QLabel(title);
    heading->setObjectName(u"cardTitle"_s);
    heading->setAlignment(Qt::AlignCenter);
    heading->setWordWrap(true);
    heading->setFont(theme::font(20, QFont::Bold));
    col->addWidget(heading);
    return {outer, frame, col};
}

void sizeAuthCard(QFrame *frame, int cardWidth, int available)
{
    // Expects the layout authCard gave the frame. The title is found by its cardTitle object name
    // and drops to 18 pt when less than 360 px is available.
    frame->setFixedWidth(cardWidth);
    // Sides of at most a twentieth of the card, so that a button 90 % of its width fits inside.
    const int side = std::min(24, cardWidth / 20);
    // For a 400 px card, side is 20; from 480 px upward it stays at 24.
    frame->layout()->setContentsMargins(side, 20, side, 20);
    if (auto *heading = frame->findChild<QLabel *>(u"cardTitle"_s))
        heading->setFont(theme::font(available < 360 ? 18 : 20, QFont::Bold));
}

// One stylesheet serves both line edits and combo boxes. On focus the border becomes thicker and
// takes the accent colour.
QString fieldStyle()
{
    return u"QLineEdit, QComboBox { background: white; border: 1px solid "_s
        + theme::css(theme::authOutline()) + u"; border-radius: 10px;"
           " padding: 8px 10px; color: "_s + theme::css(theme::text()) + u"; }"
           " QLineEdit:focus, QComboBox:focus { border: 1.5px solid "_s + theme::css(theme::authAccent()) + u"; }"_s;
}

QString linkStyle()
{
    return u"QPushButton { color: "_s
        + theme::css(theme::authAccent()) + u"; border: none; background: transparent; padding: 2px; }"_s;
}

QLabel *fieldLabel(const QString &text)
{
    auto *label = new QLabel(text);
    label->setStyleSheet(u"color: "_s + theme::css(theme::labelText()) + u"; font-size: 12px;"_s);
    return label;
}

QLineEdit *textField(QVBoxLayout *into, const QString &label, const QString &objectName)
{
    QLabel *caption = fieldLabel(label);
    auto *field = new QLineEdit;
    field->setObjectName(objectName);
    field->setStyleSheet(fieldStyle());
    // Stored as a QObject pointer so setFieldLabel can read it back with value<QObject *>() and
    // cast it to QLabel.
    field->setProperty(kLabelProperty, QVariant::fromValue(static_cast<QObject *>(caption)));
    caption->setBuddy(field);
    into->addWidget(caption);
    into->addWidget(field);
    return field;
}

// Does nothing for a field not made by textField, because that property then holds no QLabel.
void setFieldLabel(QLineEdit *field, const QString &label)
{
    if (auto *caption = qobject_cast<QLabel *>(field->property(kLabelProperty).value<QObject *>()))
        caption->setText(label);
}

void addPasswordEye(QLineEdit *field)
{
    field->setEchoMode(QLineEdit::Password);
    QAction *eye = field->addAction(eyeIcon(false), QLineEdit::TrailingPosition);
    eye->setObjectName(field->objectName() + u"Eye"_s);
    eye->setToolTip(u"Tampilkan password"_s);
    // The action belongs to the field and the field is the connection's context, so the captured
    // pointers stay valid for as long as the lambda can run. Each trigger flips the echo mode and
    // redraws the icon for the new state.
    QObject::connect(eye, &QAction::triggered, field, [field, eye] {
        const bool show = field->echoMode() == QLineEdit::Password;
        field->setEchoMode(show ? QLineEdit::Normal : QLineEdit::Password);
        eye->setIcon(eyeIcon(show));
        eye->setToolTip(show ? u"Sembunyikan password"_s : u"Tampilkan password"_s);
    });
}

QPushButton *primaryButton(const QString &label, const QString &objectName)
{
    auto *button = new QPushButton(label);
    button->setObjectName(objectName);
    // Kept so setButtonBusy can restore the text after clearing it for the spinner.
    button->setProperty(kLabelTextProperty, label);
    button->setMinimumHeight(46);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(u"QPushButton { background: "_s
        + theme::css(theme::authAccent()) + u"; color: white; font-weight: bold;"
                          " border: none; border-radius: 23px; padding: 10px; }"
                          " QPushButton:disabled { background: "_s
                              + theme::css(theme::authAccentDisabled()) + u"; }"_s);
    return button;
}

void setButtonBusy(QPushButton *button, bool busy)
{
    button->setEnabled(!busy);
    // Only direct children are searched, so repeated busy calls never add a second spinner and
    // repeated idle calls restore nothing.
    auto *spinner = button->findChild<Spinner *>(QString(), Qt::FindDirectChildrenOnly);
    if (busy && !spinner) {
        button->setText(QString());
        spinner = new Spinner(18, Qt::white, button);
        spinner->setObjectName(u"busySpinner"_s);
        // Centred from the button's size at this moment; a later resize of the button does not
        // move it.
        spinner->move((button->width() - spinner->width()) / 2, (button->height() - spinner->height()) / 2);
        spinner->show();
    } else if (!busy && spinner) {
        delete spinner;
        button->setText(button->property(kLabelTextProperty).toString());
    }
}

QPushButton *tabButton(const QString &label)
{
    auto *tab = new QPushButton(label);
    tab->setMinimumHeight(42);
    tab->setCursor(Qt::PointingHandCursor);
    tab->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return tab;
}

void styleTab(QPushButton *tab, bool active)
{
    tab->setStyleSheet(active ? u"QPushButton { background: "_s
        + theme::css(theme::authAccent()) + u"; color: white; font-weight: bold;"
                                " border: none; border-radius: 12px; }"_s
                              : u"QPushButton { background: "_s + theme::css(theme::frosted()) + u"; color: "_s
                                  + theme::css(theme::authInactive()) + u";"
                                " border: 1px solid "_s
                                    + theme::css(theme::authOutline()) + u"; border-radius: 12px; }"_s);
}

// Only a content widget already set on the scroll area is made translucent, so this must run after
// setWidget, as placeOnWallpaper does.
void makeTransparent(QScrollArea *scroll)
{
    scroll->setStyleSheet(u"QScrollArea { background: transparent; border: none; }"_s);
    scroll->viewport()->setAutoFillBackground(false);
    if (QWidget *w = scroll->widget()) {
        w->setAutoFillBackground(false);
        w->setAttribute(Qt::WA_TranslucentBackground);
    }
}

// Installs a new zero-margin layout on page, so page must not already have one. The scroll area is
// returned rather than the background so callers can reach its contents.
QScrollArea *placeOnWallpaper(QWidget *page, QWidget *content)
{
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    makeTransparent(scroll);
    auto *root = new QVBoxLayout(page);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(new AppBackground(scroll, true, 0.25));
    return scroll;
}

QUrl productWebPage(const QString &path)
{
    QString site = app_settings::current().webSite;
    // Every trailing slash is removed so a path beginning with '/' joins with exactly one; a site
    // ending in two slashes plus /auth-callback/index.html still yields a single slash before
    // auth-callback.
    while (site.endsWith(u'/'))
        site.chop(1);
    return QUrl(site + path);
}
