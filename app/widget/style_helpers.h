#pragma once
// Small helpers of the code-built looks: a styled label and a shadow.

#include <QColor>
#include <QString>

class QLabel;
class QWidget;

QLabel *styledLabel(const QString &text, double px, int weight, const QColor &color);
void addShadow(QWidget *w, const QColor &color, qreal blur, qreal dy);
