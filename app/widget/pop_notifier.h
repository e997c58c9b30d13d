#pragma once
// Queued notices: titled messages shown one at a time near the top of the window, 2 s each or
// until clicked. Not modal: clicks beside a notice reach the page. A notice belongs to the page
// that asked for it (widget/page_overlay.h) and shows below any toast already shown.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

class QVariantAnimation;

enum class NoticeType { Success, Warning, Error };

class NoticeWidget final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NoticeWidget)
public:
    NoticeWidget(QWidget *host, NoticeType type, QString title, QString message);

    NoticeType type() const { return _type; }
    const QString &title() const { return _title; }
    const QString &message() const { return _message; }
    bool showsTitle() const { return !_title.trimmed().isEmpty(); }

    // The width of a notice in a window of the given width.
    static int widthFor(int windowWidth);

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _place();
    void _leave();

    NoticeType _type;
    QString _title;
    QString _message;
    QVariantAnimation *_anim = nullptr;
    bool _entered = false;
    bool _tapped = false;
    bool _leaving = false;
};

class PopNotifier final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PopNotifier)
public:
    static PopNotifier &instance();

    // Queues a notice for the page of context (nullptr: the page shown now) and returns at once.
    // Notices show in the order of their calls; one whose page has left the stack is dropped.
    void show(NoticeType type, const QString &title, const QString &message, QWidget *context = nullptr);

    bool isBusy() const { return _busy; }
    qsizetype pending() const { return _queue.size(); }
    NoticeWidget *current() const { return _current; }

signals:
    void noticeShown(NoticeWidget *notice);

private:
    PopNotifier() = default;
    void _next();

    struct Job
    {
        QPointer<QWidget> context;
        QString title;
        QString message;
        NoticeType type;
    };
    QList<Job> _queue;
    QPointer<NoticeWidget> _current;
    bool _busy = false;
};
