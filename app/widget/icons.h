#pragma once
// The application's icons: Material Design SVGs embedded under :/icons, tinted with the colour asked
// for, so they stay sharp at any size and look the same on every desktop.

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRectF>
#include <QString>

class QPainter;

enum class AppIcon {
    CheckCircle,
    Warning,
    Cancel,
    Info,
    Save,
    Menu,
    Back,
    Close,
    Home,
    Payments,
    Inventory,
    Receipt,
    Insights,
    TrendingUp,
    TrendingDown,
    Wallet,
    History,
    Feedback,
    Logout,
    Edit,          // pencil
    Settings,      // gear
    LocationPin,
    Shield,
    ChevronRight,
    Calendar,
    DateRange,
    Search,
    Refresh,
    Delete,
    Add,
    Sort,
    Eye,
    Pdf,
    CheckBoxEmpty,
    CheckBoxTicked,
    Checklist,
    SelectAll,
    PlusCircle,
    MinusCircle,
    SearchOff,
    JumpDown,      // arrow down to a bar
    Dashboard,
    BarChart,
    PieChart,
    Person,
    Copy,
    Star,          // filled
    StarOutline,
    Send,
    Today,         // one day
    Scale,
    ShoppingCart,
    ExpandMore,    // the arrow of a drop-down
};

// The resource path of icon's SVG (":/icons/<style>/<name>.svg").
QString iconResource(AppIcon icon);

// Paints icon into box (centred, as large as the box's shorter side).
void paintIcon(QPainter &painter, AppIcon icon, const QRectF &box, const QColor &color);
QPixmap iconPixmap(AppIcon icon, const QColor &color, int size, qreal devicePixelRatio = 2.0);
// Normal and disabled (faded) looks.
QIcon appIcon(AppIcon icon, const QColor &color = {}, int size = 24);   // no colour: the body text's
