#pragma once

// How a page is laid out, read back for layout checks: the pixel size of every text it shows,
// texts that do not fit their widget, and widgets that stick out of their parent.

#include <QMap>
#include <QString>
#include <QStringList>

class QWidget;

namespace layout_probe {

// A widget's place under root, stable between two builds of the same page: object names where
// given, else class names numbered among siblings ("AuthPage/QScrollArea#0/.../loginButton").
QString pathOf(const QWidget *w, const QWidget *root);

// The pixel size of the text of every shown widget under root that shows text, by path.
QMap<QString, int> textSizes(const QWidget *root);

// The size of every shown button under root, by path, as "width x height".
QMap<QString, QString> buttonSizes(const QWidget *root);

// Shown labels and buttons under root whose text does not fit their rect (labels that elide by
// design are left out), as "path: text".
QStringList clippedTexts(const QWidget *root);

// Shown widgets under root that reach beyond their parent's rect (the contents of scroll areas
// excepted, which scroll), as "path: geometry in parent size".
QStringList outsideParents(const QWidget *root);

} // namespace layout_probe
