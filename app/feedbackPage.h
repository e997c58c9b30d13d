/*
 * Declares the feedback page for one business ID, given at construction and never changed. The
 * form's choices live in _kategori and _rating; _rating stays empty until a star is clicked.
 * _sending is true for the whole of a send and is what isSending reports. _submit is a public
 * coroutine, and the shared FeedbackSender it uses can outlive the page while a send finishes.
 */
#pragma once
// The feedback page: category, subject, description and an optional rating, sent as one
// `feedback` row, forwarded to the spreadsheet web hook and logged; it closes itself on success.

#include "backend/backend.h"

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class FeedbackSender;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class Spinner;

class FeedbackPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FeedbackPage)
public:
    explicit FeedbackPage(QString idUsaha, Backend &db = Backend::instance(), QWidget *parent = nullptr);
    ~FeedbackPage() override;

    const QString &idUsaha() const { return _idUsaha; }
    bool isSending() const { return _sending; }

    QCoro::Task<> _submit();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *_headerCard();
    void _placeHeaderPill();
    QWidget *_categoryChips();
    QWidget *_ratingRow();
    void _setRating(int n);
    void _setSending(bool on);

    const QString _idUsaha;
    Backend &_db;
    std::shared_ptr<FeedbackSender> _sender;
    QString _kategori;
    std::optional<int> _rating;
    bool _sending = false;

    QGridLayout *_headerGrid = nullptr;
    QLabel *_headerPill = nullptr;
    QLineEdit *_subject = nullptr;
    QLabel *_subjectError = nullptr;
    QPlainTextEdit *_message = nullptr;
    QLabel *_messageError = nullptr;
    QLabel *_counter = nullptr;
    QList<QToolButton *> _stars;
    QList<QPushButton *> _chips;
    QPushButton *_send = nullptr;
    Spinner *_spinner = nullptr;
};
