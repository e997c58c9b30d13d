#pragma once
// Small helpers of the code-built looks: a colour as style-sheet text, a styled label, a shadow.

#include <QColor>
#include <QString>

class QLabel;
class QWidget;

QString cssColor(const QColor &c);   // "rgba(r,g,b,a)"
QLabel *styledLabel(const QString &text, double px, int weight, const QColor &color);
void addShadow(QWidget *w, const QColor &color, qreal blur, qreal dy);
