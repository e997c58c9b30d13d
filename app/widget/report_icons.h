#pragma once

// Small line icons of the report screens, drawn in code so they look the same on every
// desktop, whatever icon theme it has.

#include <QColor>
#include <QIcon>

enum class ReportIcon {
    Sort, Eye, Pencil, Calendar, DateRange, Delete, Pdf,
    CheckBoxEmpty, CheckBoxTicked, Checklist, SelectAll, PlusCircle, MinusCircle,
};

QIcon reportIcon(ReportIcon which, const QColor &color = QColor(0, 0, 0, 222), int size = 20);
