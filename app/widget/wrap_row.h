#pragma once
// A row of a leading widget at the left and trailing ones at the right; the trailing ones take
// a line of their own under the leading one when the two do not fit side by side, and wrap on
// to further lines when even that line is too narrow, so that a bar can be as narrow as its
// widest part.

#include <QWidget>

class QGridLayout;
class FlowLayout;

class WrapRow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WrapRow)
public:
    // Takes ownership of lead.
    explicit WrapRow(QWidget *lead, QWidget *parent = nullptr);

    void addTrailing(QWidget *widget);
    void setSpacing(int spacing);   // between any two parts, side by side or one under the other
    bool trailingUnder() const { return _under; }

    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void _place();
    int _trailingWidth() const;   // the trailing widgets side by side

    QWidget *_lead;
    QWidget *_box;
    FlowLayout *_trailing;
    QGridLayout *_grid;
    bool _under = false;
};
