/*
 * Builds the navigation drawer's parts: a header with an initials avatar, elided names, a role
 * badge and location chip in a sideways-scrolling row, and an account box, plus self-painted menu
 * rows. drawerColumn gives a scrolling white body whose column receives the rows, and
 * addAdminDrawerItems fills it with the admin entries, routing each tap to one callback by key.
 * The header's edit and settings buttons exist only when its options ask for them, and the
 * location chip is clickable only together with the edit button.
 */
#include "widget/drawer_parts.h"

#include "model/initials.h"
#include "widget/helper_card.h"
#include "widget/style_helpers.h"
#include "widget/theme.h"
#include "widget/title_bar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The avatar's letters; whenEmpty stands in for a title without any.
QString headerInitials(const QString &title, const QString &whenEmpty)
{
    const QString letters = initials::initialsFrom(title);
    return letters.isEmpty() ? whenEmpty : letters;
}

QPixmap initialsAvatar(const QString &initials, int size)
{
    // Drawn at a fixed ratio of 2: a 48 avatar is a 96×96 pixmap painted in 0–48 logical
    // coordinates.
    const qreal dpr = 2.0;
    QPixmap pm(int(size * dpr), int(size * dpr));
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(theme::dark());
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(0, 0, size, size));
    p.setPen(Qt::white);
    // The letters are 0.38 of the diameter, about 18 for a 48 circle.
    p.setFont(theme::unscaledFont(size * 0.38, QFont::Bold));
    p.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, initials);
    return pm;
}
// Height of the chip row without a scroll bar; eventFilter adds the bar's height when the bar
// shows.
constexpr int kChipRowHeight = 34;
} // namespace

// Delegates to the main constructor with default options.
DrawerHeader::DrawerHeader(QWidget *parent) : DrawerHeader(Options(), parent) {}

DrawerHeader::DrawerHeader(Options options, QWidget *parent)
    : QWidget(parent), _avatar(new QLabel(this)), _title(new QLabel(this)), _subtitle(new ElidedLabel(QString(), 1, this)),
      _role(new QLabel(this)), _locationChip(new QToolButton(this)), _options(std::move(options))
{
    setObjectName(u"drawerHeader"_s);
    // Needed for the stylesheet gradient to be painted on a plain QWidget subclass.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(u"#drawerHeader { background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 "_s
        + theme::css(theme::drawerTint()) + u", stop:1 "_s + theme::css(theme::panel()) + u"); }"_s);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(16, 20, 12, 14);
    col->setSpacing(10);

    auto *top = new QHBoxLayout;
    top->setSpacing(10);
    _avatar->setFixedSize(48, 48);
    top->addWidget(_avatar, 0, Qt::AlignTop);
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    // The business's and the user's names, as typed: never markup.
    for (QLabel *typed : {_title, _role})
        typed->setTextFormat(Qt::PlainText);
    _title->setFont(theme::font(16, QFont::Bold));
    _title->setMinimumWidth(40);
    // Elided, and drawn as typed: a long e-mail would push the edit button out of the drawer.
    _subtitle->setFont(theme::font(12));
    QPalette subtle = _subtitle->palette();
    subtle.setColor(QPalette::WindowText, theme::subtleInk());
    _subtitle->setPalette(subtle);
    names->addWidget(_title);
    names->addWidget(_subtitle);
    top->addLayout(names, 1);
    // _edit and _gear stay null unless their options are set; the connections at the end test for
    // that.
    if (_options.editButton) {
        _edit = makeIconButton(AppIcon::Edit, u"Ubah nama & lokasi usaha"_s, this, 20);
        top->addWidget(_edit, 0, Qt::AlignTop);
    }
    if (_options.settingsButton) {
        _gear = makeIconButton(AppIcon::Settings, u"Pengaturan"_s, this, 20);
        top->addWidget(_gear, 0, Qt::AlignTop);
    }
    col->addLayout(top);

    // Role badge and location chip, scrolling sideways when narrow.
    auto *chips = new QWidget;
    auto *chipRow = new QHBoxLayout(chips);
    chipRow->setContentsMargins(0, 0, 0, 0);
    chipRow->setSpacing(8);
    _role->setObjectName(u"roleBadge"_s);
    _role->setFont(theme::font(11, QFont::Bold));
    _role->setStyleSheet(u"background: "_s
        + theme::css(theme::dark()) + u"; color: white; border-radius: 11px; padding: 3px 10px;"_s);
    _locationChip->setObjectName(u"locationChip"_s);
    _locationChip->setIcon(appIcon(AppIcon::LocationPin, theme::ink(), 14));
    _locationChip->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    _locationChip->setCursor(Qt::PointingHandCursor);
    _locationChip->setFont(theme::font(11, QFont::DemiBold));
    _locationChip->setStyleSheet(u"QToolButton { background: white; border: 1px solid "_s
        + theme::css(theme::chipOutline()) + u";"
                                 " border-radius: 11px; padding: 2px 10px; }"_s);
    chipRow->addWidget(_role);
    chipRow->addWidget(_locationChip);
    chipRow->addStretch();
    _chipScroll = new QScrollArea(this);
    _chipScroll->setWidget(chips);
    _chipScroll->setWidgetResizable(true);
    _chipScroll->setFrameShape(QFrame::NoFrame);
    _chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    _chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The height is fixed so the row does not grow vertically; the filter installed next adjusts
    // it when the horizontal bar appears.
    _chipScroll->setFixedHeight(kChipRowHeight);
    _chipScroll->setStyleSheet(u"background: transparent;"_s);
    _chipScroll->horizontalScrollBar()->installEventFilter(this);
    col->addWidget(_chipScroll);

    auto *account = new QWidget(this);
    account->setObjectName(u"accountBox"_s);
    account->setAttribute(Qt::WA_StyledBackground);
    account->setStyleSheet(u"#accountBox { background: "_s
        + theme::css(theme::paleWhite()) + u"; border: 1px solid "_s + theme::css(theme::faintOutline()) + u";"
                           " border-radius: 10px; }"_s);
    auto *accRow = new QHBoxLayout(account);
    accRow->setContentsMargins(10, 8, 10, 8);
    auto *shield = new QLabel(account);
    shield->setPixmap(iconPixmap(AppIcon::Shield, theme::success(), 18));
    _accountText = new QLabel(_options.accountText, account);
    _accountText->setFont(theme::font(12, QFont::DemiBold));
    accRow->addWidget(shield);
    accRow->addWidget(_accountText, 1);
    col->addWidget(account);

    if (_edit) {
        connect(_edit, &QToolButton::clicked, this, &DrawerHeader::editRequested);
        // The location chip shares the edit signal only when the edit button exists.
        connect(_locationChip, &QToolButton::clicked, this, &DrawerHeader::editRequested);
    } else {
        // Without an edit button the chip is not connected, so its pointing cursor is taken back.
        _locationChip->setCursor(Qt::ArrowCursor);
    }
    if (_gear)
        connect(_gear, &QToolButton::clicked, this, &DrawerHeader::settingsRequested);
}

void DrawerHeader::setValues(const QString &title, const QString &subtitle, const QString &roleLabel,
                             const QString &location, const QString &avatarUrl)
{
    // The untouched title is kept because the label only holds the elided text; title() and
    // initials() use this copy.
    _fullTitle = title;
    _location = location;
    // Pictures from the network are not fetched here: the initials stand in for them.
    Q_UNUSED(avatarUrl)
    _avatar->setPixmap(initialsAvatar(headerInitials(title, _options.initialsWhenEmpty), 48));
    // Elided once, against the label's width at this moment, but never narrower than 60 (for
    // example before the first layout, when the width may still be 0).
    const int room = std::max(60, _title->width());
    _title->setText(QFontMetrics(_title->font()).elidedText(title, Qt::ElideRight, room));
    _title->setToolTip(plainToolTip(title));
    _subtitle->setText(subtitle);
    _role->setText(roleLabel);
    _locationChip->setText(location);
}

bool DrawerHeader::eventFilter(QObject *watched, QEvent *event)
{
    // The sideways bar takes its height from the row's: the row grows by it, so the pills stay whole.
    QScrollBar *bar = _chipScroll->horizontalScrollBar();
    if (watched == bar && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        _chipScroll->setFixedHeight(kChipRowHeight + (event->type() == QEvent::Show ? bar->sizeHint().height() : 0));
    // The event is never consumed, so the bar still shows and hides as usual.
    return QWidget::eventFilter(watched, event);
}

QString DrawerHeader::title() const { return _fullTitle; }
QString DrawerHeader::subtitle() const { return _subtitle->text(); }
QString DrawerHeader::location() const { return _location; }
// Recomputed from the full title with the same fallback as the avatar, so it matches what is
// drawn.
QString DrawerHeader::initials() const { return headerInitials(_fullTitle, _options.initialsWhenEmpty); }
QString DrawerHeader::accountText() const { return _accountText->text(); }

DrawerItem::DrawerItem(AppIcon icon, const QString &label, bool danger, QWidget *parent)
    : QWidget(parent), _icon(icon), _label(label), _danger(danger)
{
    setFixedHeight(48);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Everything is painted, so the label is also given as the accessible name for assistive
    // tools.
    setAccessibleName(label);
}

void DrawerItem::setSelected(bool selected)
{
    _selected = selected;
    update();
}

void DrawerItem::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset 8 at the sides and 3 at top and bottom, so a 48-high row draws a 42-high rounded box.
    const QRectF box = QRectF(rect()).adjusted(8, 3, -8, -3);
    QPainterPath path;
    path.addRoundedRect(box, 12, 12);
    if (_selected) {
        // Raised: a soft shadow under a pale pink fill.
        QPainterPath shadow;
        // The shadow shape is drawn first and shifted 1.5 down, so after the fill only its lower
        // edge shows.
        shadow.addRoundedRect(box.translated(0, 1.5), 12, 12);
        p.fillPath(shadow, theme::shadow());
        p.fillPath(path, theme::drawerTint());
    } else {
        p.fillPath(path, _hover ? theme::tileHover() : QColor(Qt::white));
    }
    // The focus outline is drawn over either fill, whether or not the row is selected or hovered.
    if (hasFocus())
        p.strokePath(path, QPen(theme::primary(), 1));
    // Danger rows (sign-out) colour the icon, chevron and text alike.
    const QColor fg = _danger ? theme::signOut() : theme::ink();
    paintIcon(p, _icon, QRectF(box.left() + 12, box.center().y() - 11, 22, 22), fg);
    paintIcon(p, AppIcon::ChevronRight, QRectF(box.right() - 30, box.center().y() - 10, 20, 20), fg);
    p.setPen(fg);
    p.setFont(theme::shownFont(14, _selected ? QFont::DemiBold : QFont::Medium, this));
    // The text starts 46 in, past the 12 inset and 22 icon, and stops 36 before the right, leaving
    // room for the chevron at right minus 30.
    const QRectF textBox(box.left() + 46, box.top(), box.width() - 46 - 36, box.height());
    p.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(p.font()).elidedText(_label, Qt::ElideRight, int(textBox.width())));
}

void DrawerItem::mouseReleaseEvent(QMouseEvent *event)
{
    // Fires only when the release lands inside the row, so dragging off cancels; the event is not
    // passed on.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit tapped();
}

void DrawerItem::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        emit tapped();
        return;
    }
    QWidget::keyPressEvent(event);
}

void DrawerItem::enterEvent(QEnterEvent *)
{
    _hover = true;
    update();
}

void DrawerItem::leaveEvent(QEvent *)
{
    _hover = false;
    update();
}

// The returned layout belongs to the scrolled body widget; callers reach that widget as the
// layout's parent to create rows in it.
QVBoxLayout *drawerColumn(QWidget *drawer)
{
    auto *outer = new QVBoxLayout(drawer);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(drawer);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    auto *body = new QWidget;
    body->setObjectName(u"drawerBody"_s);
    body->setStyleSheet(u"#drawerBody { background: white; }"_s);
    scroll->setWidget(body);
    auto *col = new QVBoxLayout(body);
    // No side or top margins, so rows and dividers span the full width; 12 is left free at the
    // bottom.
    col->setContentsMargins(0, 0, 0, 12);
    col->setSpacing(2);
    return col;
}

void addDrawerDivider(QVBoxLayout *col, QWidget *body)
{
    auto *divider = new QFrame(body);
    divider->setFrameShape(QFrame::HLine);
    // A frame line takes its colour from the stylesheet's color.
    divider->setStyleSheet(u"color: "_s + theme::css(theme::divider()) + u";"_s);
    col->addSpacing(4);
    col->addWidget(divider);
    col->addSpacing(4);
}

QList<QPair<QString, DrawerItem *>> addAdminDrawerItems(QVBoxLayout *col, QWidget *body,
                                                        const std::function<void(const QString &key)> &onTap)
{
    // Rows are returned in the order added, each with its key, so the caller can find a row by key
    // and mark it selected.
    QList<QPair<QString, DrawerItem *>> rows;
    auto add = [&](const QString &key, AppIcon icon, const QString &label, bool danger = false) {
        auto *row = new DrawerItem(icon, label, danger, body);
        col->addWidget(row);
        rows.append({key, row});
        // The callback is copied into each connection, and body is the context, so the connections
        // end when the body is destroyed.
        QObject::connect(row, &DrawerItem::tapped, body, [onTap, key] { onTap(key); });
    };
    add(u"home"_s, AppIcon::Home, u"Beranda"_s);
    add(u"bbp"_s, AppIcon::Payments, u"Input Beban Pokok Penjualan"_s);
    add(u"pbp"_s, AppIcon::Inventory, u"Input Persedian Bahan Pokok"_s);
    add(u"trx"_s, AppIcon::Receipt, u"Input Penjualan & Beban Usaha"_s);
    add(u"lb"_s, AppIcon::Insights, u"Penetapan Laba Bersih"_s);
    add(u"mato"_s, AppIcon::Inventory, u"Update Income Per Mato"_s);
    // The divider separates the input pages from the log, feedback and sign-out entries.
    addDrawerDivider(col, body);
    add(u"log"_s, AppIcon::History, u"Log Aktivitas"_s);
    add(u"feedback"_s, AppIcon::Feedback, u"Kirim Feedback"_s);
    // Only the sign-out row is a danger row.
    add(u"logout"_s, AppIcon::Logout, u"Keluar"_s, true);
    return rows;
}
