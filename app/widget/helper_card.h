#pragma once
// One card of a help page: the guide's title and description (each cut after two lines), its kind
// and the button that opens its link.

#include "model/helper_item.h"

#include <QFrame>
#include <QStringList>

class QLabel;
class QPushButton;

// Text wrapped to the label's width in at most maxLines lines (fewer when the label is given less
// height), the last one cut with an ellipsis when text remains.
class ElidedLabel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ElidedLabel)
public:
    ElidedLabel(const QString &text, int maxLines, QWidget *parent = nullptr);

    QString text() const { return _text; }
    void setText(const QString &text);
    // The lines as painted at the current size.
    QStringList shownLines() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QStringList _lines(int width, int maxLines) const;

    QString _text;
    int _maxLines;
};

class HelperCard final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HelperCard)
public:
    // compact: the card of one-column bodies (smaller text, padding and button).
    HelperCard(const HelperItem &item, bool compact, QWidget *parent = nullptr);

    ElidedLabel *titleLabel() const { return _title; }
    ElidedLabel *descriptionLabel() const { return _description; }
    QString typeLabel() const;
    QPushButton *openButton() const { return _open; }

signals:
    void openRequested(const QString &url);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    ElidedLabel *_title;
    ElidedLabel *_description;
    QLabel *_type;
    QPushButton *_open;
    int _radius;
};
