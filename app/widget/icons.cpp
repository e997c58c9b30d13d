/*
 * Turns the app's icon enum into tinted images of bundled SVGs. fileOf maps each icon to its
 * resource path, and rendererOf parses each SVG once and caches it. tinted renders the shape into
 * a transparent square and fills it with one colour. paintIcon, iconPixmap and appIcon build on
 * tinted and pick the pixel size from the target's device pixel ratio, so icons stay sharp on
 * high-density screens.
 */
#include "widget/icons.h"
#include "widget/theme.h"

#include <QHash>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>
#include <memory>

namespace {

// The SVG of each icon; app/CMakeLists.txt embeds exactly these files.
QString fileOf(AppIcon icon)
{
    switch (icon) {
    case AppIcon::CheckCircle: return QStringLiteral("filled/check_circle");
    case AppIcon::Warning: return QStringLiteral("outlined/warning");
    case AppIcon::Cancel: return QStringLiteral("filled/cancel");
    case AppIcon::Info: return QStringLiteral("outlined/info");
    case AppIcon::Save: return QStringLiteral("filled/save");
    case AppIcon::Menu: return QStringLiteral("filled/menu");
    case AppIcon::Back: return QStringLiteral("filled/arrow_back");
    case AppIcon::Close: return QStringLiteral("filled/close");
    case AppIcon::Home: return QStringLiteral("outlined/home");
    case AppIcon::Payments: return QStringLiteral("outlined/payments");
    case AppIcon::Inventory: return QStringLiteral("outlined/inventory_2");
    case AppIcon::Receipt: return QStringLiteral("outlined/receipt_long");
    case AppIcon::Insights: return QStringLiteral("filled/insights");
    case AppIcon::TrendingUp: return QStringLiteral("filled/trending_up");
    case AppIcon::TrendingDown: return QStringLiteral("filled/trending_down");
    case AppIcon::Wallet: return QStringLiteral("outlined/account_balance_wallet");
    case AppIcon::History: return QStringLiteral("filled/history");
    case AppIcon::Feedback: return QStringLiteral("outlined/feedback");
    case AppIcon::Logout: return QStringLiteral("filled/logout");
    case AppIcon::Edit: return QStringLiteral("outlined/edit");
    case AppIcon::Settings: return QStringLiteral("outlined/settings");
    case AppIcon::LocationPin: return QStringLiteral("filled/location_on");
    case AppIcon::Shield: return QStringLiteral("filled/verified_user");
    case AppIcon::ChevronRight: return QStringLiteral("filled/chevron_right");
    case AppIcon::Calendar: return QStringLiteral("outlined/calendar_today");
    case AppIcon::DateRange: return QStringLiteral("outlined/date_range");
    case AppIcon::Search: return QStringLiteral("filled/search");
    case AppIcon::Refresh: return QStringLiteral("filled/refresh");
    case AppIcon::Delete: return QStringLiteral("outlined/delete");
    case AppIcon::Add: return QStringLiteral("filled/add");
    case AppIcon::Sort: return QStringLiteral("filled/sort");
    case AppIcon::Eye: return QStringLiteral("outlined/visibility");
    case AppIcon::Pdf: return QStringLiteral("outlined/picture_as_pdf");
    case AppIcon::CheckBoxEmpty: return QStringLiteral("filled/check_box_outline_blank");
    case AppIcon::CheckBoxTicked: return QStringLiteral("outlined/check_box");
    case AppIcon::Checklist: return QStringLiteral("filled/checklist");
    case AppIcon::SelectAll: return QStringLiteral("filled/select_all");
    case AppIcon::PlusCircle: return QStringLiteral("outlined/add_circle");
    case AppIcon::MinusCircle: return QStringLiteral("outlined/remove_circle");
    case AppIcon::SearchOff: return QStringLiteral("filled/search_off");
    case AppIcon::JumpDown: return QStringLiteral("filled/vertical_align_bottom");
    case AppIcon::Dashboard: return QStringLiteral("outlined/dashboard");
    case AppIcon::BarChart: return QStringLiteral("outlined/bar_chart");
    case AppIcon::PieChart: return QStringLiteral("outlined/pie_chart");
    case AppIcon::Person: return QStringLiteral("filled/person");
    case AppIcon::Copy: return QStringLiteral("outlined/content_copy");
    case AppIcon::Star: return QStringLiteral("filled/star");
    case AppIcon::StarOutline: return QStringLiteral("filled/star_border");
    case AppIcon::Send: return QStringLiteral("filled/send");
    case AppIcon::Today: return QStringLiteral("filled/today");
    case AppIcon::Scale: return QStringLiteral("filled/scale");
    case AppIcon::ShoppingCart: return QStringLiteral("filled/shopping_cart");
    case AppIcon::ExpandMore: return QStringLiteral("filled/expand_more");
    }
    // A value outside the listed cases gives an empty name.
    return {};
}

// One parsed SVG per icon, kept for the life of the application (icons are painted on the GUI thread).
QSvgRenderer &rendererOf(AppIcon icon)
{
    // Keyed by the enum's int value. Each renderer is created on the first request for its icon
    // and reused after that; the hash is never cleared.
    static QHash<int, std::shared_ptr<QSvgRenderer>> cache;
    auto &slot = cache[int(icon)];
    if (!slot)
        slot = std::make_shared<QSvgRenderer>(iconResource(icon));
    return *slot;
}

// The glyph in color, side x side device pixels: the SVG's shape with the colour poured in.
QImage tinted(AppIcon icon, const QColor &color, int side)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    // A transparent start matters: the later SourceIn fill keeps colour only where the SVG painted
    // some alpha.
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        rendererOf(icon).render(&p, QRectF(0, 0, side, side));
        // SourceIn replaces each pixel's colour with the given colour and keeps the SVG's alpha,
        // so antialiased edges stay soft in the new colour.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(image.rect(), color);
    }
    // An image painted on keeps its paint engine and the engine's buffers (a few KiB, more than the
    // pixels of a small icon) as long as it lives; the copy kept has none.
    return image.copy();
}

} // namespace

QString iconResource(AppIcon icon)
{
    return QStringLiteral(":/icons/") + fileOf(icon) + QStringLiteral(".svg");
}

void paintIcon(QPainter &painter, AppIcon icon, const QRectF &box, const QColor &color)
{
    // The icon is a square of the box's shorter side, so a 40x24 box gets a 24 px icon centred
    // horizontally.
    const qreal side = std::min(box.width(), box.height());
    if (side <= 0)
        return;
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // The painter's horizontal scale is also taken into account, so an icon painted through a
    // zoomed transform is rendered at the zoomed size instead of being blown up.
    const qreal scale = std::max(dpr, painter.transform().m11());
    QImage image = tinted(icon, color, int(std::ceil(side * scale)));
    // Example: side 20.5 at ratio 1.5 gives a 31 px image (ceil of 30.75), and a ratio of 31/20.5
    // ≈ 1.51 makes it draw at exactly 20.5 logical pixels.
    image.setDevicePixelRatio(image.width() / side);
    const QRectF target(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
    // Save and restore keep the smooth-scaling hint from leaking into the caller's later painting.
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image);
    painter.restore();
}

QPixmap iconPixmap(AppIcon icon, const QColor &color, int size, qreal dpr)
{
    // size is in logical pixels. Example: 24 at dpr 2 renders a 48 px image that, tagged with dpr
    // 2, shows as 24.
    QPixmap pm = QPixmap::fromImage(tinted(icon, color, int(std::ceil(size * dpr))));
    pm.setDevicePixelRatio(dpr);
    return pm;
}

QIcon appIcon(AppIcon icon, const QColor &given, int size)
{
    // An invalid colour, such as a default-built QColor, falls back to the theme's text colour.
    const QColor color = given.isValid() ? given : theme::text();
    QIcon out;
    out.addPixmap(iconPixmap(icon, color, size));
    QColor disabled = color;
    // The disabled pixmap multiplies the colour's own alpha by 0.38, so an opaque icon becomes 38
    // % opaque and one that was already translucent becomes fainter still.
    disabled.setAlphaF(color.alphaF() * 0.38);
    out.addPixmap(iconPixmap(icon, disabled, size), QIcon::Disabled);
    return out;
}
