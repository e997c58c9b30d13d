#pragma once
// The framed section card of the net-profit and income-per-mato inputs: full width, 16 px inside,
// translucent white with a faint outline, corners of 22 and a soft shadow below.

#include <QFrame>

class QVBoxLayout;

class SectionCard final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SectionCard)
public:
    explicit SectionCard(QWidget *parent = nullptr);

    // The card's column, 16 px inside its edges.
    QVBoxLayout *body() const { return _body; }
    // The width its content may use.
    int innerWidth() const;

signals:
    // The inner width changed (a resize): the page arranges its content for it.
    void innerWidthChanged(int width);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QVBoxLayout *_body;
};
