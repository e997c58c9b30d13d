#pragma once
// The application's icons, drawn as vectors in a 24 x 24 box so they stay sharp at any size.

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRectF>

class QPainter;

enum class AppIcon {
    CheckCircle,   // check mark in a filled circle
    Warning,       // rounded warning triangle, outline
    Cancel,        // cross in a filled circle
    Info,
    Save,          // floppy disk
    Menu,
    Back,
    Close,
    Home,
    Payments,
    Inventory,
    Receipt,
    Insights,
    History,
    Feedback,
    Logout,
    Edit,
    Settings,
    LocationPin,
    Shield,
    ChevronRight,
    Calendar,
    Search,
    Refresh,
    Delete,
    Add,
};

// Paints icon into box (any size; drawn on a 24-unit grid scaled to fit).
void paintIcon(QPainter &painter, AppIcon icon, const QRectF &box, const QColor &color);
QPixmap iconPixmap(AppIcon icon, const QColor &color, int size, qreal devicePixelRatio = 2.0);
QIcon appIcon(AppIcon icon, const QColor &color = QColor(0, 0, 0, 222), int size = 24);
