#pragma once
// Small helpers of the code-built looks: styled labels, a shadow, and a pill placed by width.

#include <QColor>
#include <QList>
#include <QString>

class ElidedLabel;
class QGridLayout;
class QLabel;
class QWidget;

// Plain text: markup in text shows as typed (a label that must draw rich text says so itself).
QLabel *styledLabel(const QString &text, double px, int weight, const QColor &color);
ElidedLabel *elidedLabel(double px, int weight, const QColor &color);   // one line, "…" when it does not fit
// A tooltip showing text as typed: Qt would draw markup in it.
QString plainToolTip(const QString &text);
void addShadow(QWidget *w, const QColor &color, qreal blur, qreal dy);
// In a header grid of icon (0, 0) and texts (0, 1): w beside the texts at (0, 2), or under them
// at (1, 1) when under is set (a narrow window).
void placeBesideOrUnder(QGridLayout *grid, QWidget *w, bool under);
// Tab goes from first (when given) through the widgets of each group in turn, then to next: for
// rows made after the button below them, which the focus chain would reach first, and rows moved.
void tabInOrder(QWidget *first, const QList<QWidget *> &groups, QWidget *next);
// The widget Tab takes from w forwards (or backwards) in its window's chain; null at the chain's end.
QWidget *tabNeighbour(QWidget *w, bool forward);
// The rounded buttons of the input cards: outlined (white, an ink outline) and filled (dark).
QString outlinedButtonStyle();
QString filledButtonStyle();
