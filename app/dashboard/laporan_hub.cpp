/*
 * Builds the report hub from a fixed list of four entries, each shown as a LaporanCard that sends
 * opened when its body or its Detail button is clicked. buildLaporanTab connects each card's
 * opened to the caller's open callback and passes that entry's key. Margins, spacing and badge
 * size come from the window metrics and are tighter on phone windows. On wider windows the card
 * column is capped at 960 px and centred.
 */
#include "dashboard/laporan_hub.h"

#include "widget/helper_card.h"
#include "widget/icons.h"
#include "widget/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// Each entry holds title, subtitle and key, in that order. The key is what buildLaporanTab passes
// to open, and the cards appear top to bottom in list order.
QList<LaporanEntry> laporanEntries()
{
    return {
        {u"Laporan Income per mato"_s, u"Rekap Income per mato"_s, u"laporan_mato"_s},
        {u"Laporan Laba Bersih"_s, u"Mutasi laba bersih per hari"_s, u"laporan_lb"_s},
        {u"Laporan Persediaan Bahan Pokok"_s, u"Analisa pemakaian barang"_s, u"laporan_stok"_s},
        {u"Laporan Penjualan & Beban Usaha"_s, u"Ringkasan penjualan & beban usaha (mutasi harian)"_s, u"laporan_trx"_s},
    };
}

LaporanCard::LaporanCard(const QString &title, const QString &subtitle, const CtxX::Metrics &m, QWidget *parent)
    : QWidget(parent), _title(title), _detail(new QPushButton(u"Detail"_s, this))
{
    // Phone windows get 12 px margins, 10 px spacing and a 40 px badge; every other window class
    // gets 18/16 px margins, 16 px spacing and a 52 px badge.
    const bool phone = m.windowClass == CtxX::WindowClass::Phone;
    setObjectName(u"laporanCard"_s);
    setAttribute(Qt::WA_StyledBackground);
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(u"#laporanCard { background: "_s + theme::css(theme::veiledWhite()) + u"; border: 1px solid "_s
                  + theme::css(theme::faintOutline()) + u"; border-radius: 18px; }"_s);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(phone ? 12 : 18, phone ? 12 : 16, phone ? 12 : 18, phone ? 12 : 16);
    row->setSpacing(phone ? 10 : 16);

    const int disc = phone ? 40 : 52;
    auto *badge = new QLabel(this);
    badge->setFixedSize(disc, disc);
    badge->setAlignment(Qt::AlignCenter);
    badge->setPixmap(iconPixmap(AppIcon::BarChart, Qt::white, disc / 2));
    // A radius of half the side (20 or 26 px) turns the square label into a disc, and the icon is
    // drawn at that same half size.
    badge->setStyleSheet(u"background: "_s + theme::css(theme::reportBadge()) + u"; border-radius: "_s
                         + QString::number(disc / 2) + u"px;"_s);
    row->addWidget(badge, 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto *titleLabel = new ElidedLabel(title, 1, this);
    titleLabel->setFont(theme::font(18, QFont::Bold));
    // The tooltip holds the full title for when the label has to elide it.
    titleLabel->setToolTip(title);
    auto *sub = new ElidedLabel(subtitle, 2, this);
    sub->setFont(theme::font(13.5));
    QPalette pal = sub->palette();
    pal.setColor(QPalette::WindowText, theme::mutedText());
    sub->setPalette(pal);
    texts->addWidget(titleLabel);
    texts->addWidget(sub);
    row->addLayout(texts, 1);

    _detail->setIcon(appIcon(AppIcon::ChevronRight, theme::ink(), 18));
    _detail->setLayoutDirection(Qt::RightToLeft);   // the chevron after the text
    _detail->setCursor(Qt::PointingHandCursor);
    _detail->setFont(theme::font(m.buttonText, QFont::Bold));
    _detail->setStyleSheet(u"QPushButton { background: white; border: 1px solid "_s + theme::css(theme::chipOutline())
                           + u"; border-radius: 18px; min-height: 36px; padding: 0 14px; }"
                             u" QPushButton:hover { background: "_s + theme::css(theme::tileHover()) + u"; }"_s);
    row->addWidget(_detail, 0, Qt::AlignVCenter);
    // The button forwards its own click straight to opened. The button takes its own mouse events,
    // so a Detail click emits once and does not also reach the card's release handler.
    connect(_detail, &QPushButton::clicked, this, &LaporanCard::opened);
}

void LaporanCard::mouseReleaseEvent(QMouseEvent *event)
{
    // Only a left-button release that ends inside the card opens it, so pressing on the card and
    // dragging off before releasing cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit opened();
}

QWidget *buildLaporanTab(const CtxX::Metrics &m, const std::function<void(const QString &key)> &open)
{
    // The cards share one width: the tab's, up to 960 on wider windows, centred.
    auto *tab = new QWidget;
    auto *row = new QHBoxLayout(tab);
    row->setContentsMargins(m.cardSide, 0, m.cardSide, 24);
    auto *cards = new QWidget(tab);
    cards->setMaximumWidth(m.windowClass == CtxX::WindowClass::Phone ? QWIDGETSIZE_MAX : 960);
    cards->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Equal stretches on both sides and a factor of 100 for the cards: below 960 px the cards take
    // almost all the width, and past it the two stretches split what is left, which centres them.
    row->addStretch(1);
    row->addWidget(cards, 100, Qt::AlignTop);
    row->addStretch(1);
    auto *col = new QVBoxLayout(cards);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(m.cardGap);
    for (const LaporanEntry &e : laporanEntries()) {
        auto *card = new LaporanCard(e.title, e.subtitle, m, cards);
        const QString key = e.key;
        // open and key are captured by value, so the callback passed by reference does not need to
        // outlive this call. The connection's context is tab, so it ends when the tab is
        // destroyed.
        QObject::connect(card, &LaporanCard::opened, tab, [open, key] { open(key); });
        col->addWidget(card);
    }
    return tab;
}
