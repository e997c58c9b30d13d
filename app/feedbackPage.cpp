/*
 * Builds and runs the feedback form: a header with the signed-in user's email and the business ID,
 * category chips, a subject, a capped description with a live counter, an optional 1–5 star rating
 * and a send button. Clicks update _kategori and _rating as they happen. _submit checks both texts
 * through the feedback model and hands a Draft to the shared FeedbackSender. While a send runs,
 * _sending blocks a second one and the button shows a spinner, and after each await the page first
 * checks that it still exists. A successful send pops the page from its Navigator.
 */
#include "feedbackPage.h"

#include "model/feedback.h"
#include "service/feedback.h"
#include "widget/helper_card.h"
#include "widget/flow_layout.h"
#include "widget/icons.h"
#include "widget/page_frame.h"
#include "widget/navigator.h"
#include "widget/spinner.h"
#include "widget/style_helpers.h"
#include "widget/theme.h"
#include "widget/title_bar.h"
#include "widget/top_toast.h"

#include <QFrame>
#include <QGridLayout>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The widget type is used as the selector, so one style serves both QLineEdit and QPlainTextEdit:
// a hairline border that becomes 2 px in the focus colour.
QString fieldStyle(const QString &type)
{
    return u"%1{background:white; border:1px solid %2; border-radius:14px; padding:10px; color:%4;}"
           u"%1:focus{border:2px solid %3;}"_s
        .arg(type, theme::css(theme::hairline()), theme::css(theme::formFieldFocus()), theme::css(theme::ink()));
}

// Error labels start hidden and _submit shows them only when their message is non-empty, so a
// field with no error takes no line in the layout.
QLabel *errorLabel()
{
    auto *l = styledLabel({}, 12, QFont::Normal, theme::error());
    l->hide();
    return l;
}

QWidget *fieldTitle(AppIcon icon, const QString &text)
{
    auto *w = new QWidget;
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(2, 0, 0, 0);
    h->setSpacing(6);
    auto *i = new QLabel;
    i->setPixmap(iconPixmap(icon, theme::ink(), 18));
    h->addWidget(i);
    h->addWidget(styledLabel(text, 13, QFont::DemiBold, theme::ink()));
    h->addStretch(1);
    return w;
}

AppIcon categoryIcon(int index)
{
    static const AppIcon icons[] = {AppIcon::Warning, AppIcon::Insights, AppIcon::Edit, AppIcon::Feedback};
    // The index wraps every four, so a fifth category reuses the first icon: index 4 gives Warning
    // again.
    return icons[index % 4];
}

} // namespace

// _kategori starts at the first category because _categoryChips checks the chip at index 0, so the
// stored choice and the shown chip agree before any click.
FeedbackPage::FeedbackPage(QString idUsaha, Backend &db, QWidget *parent)
    : QWidget(parent), _idUsaha(std::move(idUsaha)), _db(db), _sender(std::make_shared<FeedbackSender>(db)),
      _kategori(feedback::categories().first())
{
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The scroll area and its viewport are transparent so the PageFrame background shows behind
    // the cards.
    scroll->setStyleSheet(u"QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"_s);
    scroll->viewport()->setAutoFillBackground(false);
    auto *content = new QWidget;
    content->setAttribute(Qt::WA_TranslucentBackground);
    auto *v = new QVBoxLayout(content);
    v->setContentsMargins(16, 16, 16, 24);
    v->setSpacing(16);
    v->addWidget(_headerCard());

    auto *form = new QFrame;
    form->setObjectName(u"feedbackForm"_s);
    form->setStyleSheet(u"#feedbackForm{background:white; border:1px solid %1; border-radius:18px;}"_s
                            .arg(theme::css(theme::withAlpha(theme::ink(), 13))));
    addShadow(form, theme::hoverSoft(), 16, 8);
    auto *f = new QVBoxLayout(form);
    f->setContentsMargins(16, 18, 16, 16);
    f->setSpacing(0);
    f->addWidget(styledLabel(u"Kategori"_s, 16, QFont::ExtraBold, theme::ink()));
    f->addSpacing(8);
    f->addWidget(_categoryChips());
    f->addSpacing(16);

    f->addWidget(fieldTitle(AppIcon::Edit, u"Judul / Subjek"_s));
    f->addSpacing(4);
    _subject = new QLineEdit;
    _subject->setObjectName(u"subject"_s);
    _subject->setPlaceholderText(u"Contoh: Perhitungan total hasil tidak sesuai"_s);
    _subject->setStyleSheet(fieldStyle(u"QLineEdit"_s));
    _subject->setFont(theme::font(14));
    // setMaxLength stops the subject at kMaxSubject inside the field itself. The description has
    // no such property, so the contentsChange handler below caps it.
    _subject->setMaxLength(feedback::kMaxSubject);
    f->addWidget(_subject);
    _subjectError = errorLabel();
    _subjectError->setObjectName(u"subjectError"_s);
    f->addWidget(_subjectError);
    f->addSpacing(12);

    f->addWidget(fieldTitle(AppIcon::Receipt, u"Deskripsi / Saran"_s));
    f->addSpacing(4);
    _message = new QPlainTextEdit;
    _message->setObjectName(u"message"_s);
    _message->setPlaceholderText(u"Jelaskan detail: langkah reproduksi, harapan Anda, dsb."_s);
    _message->setStyleSheet(fieldStyle(u"QPlainTextEdit"_s));
    _message->setFont(theme::font(14));
    // Tab moves focus instead of inserting a tab character, and Return in the subject jumps here,
    // so the whole form can be walked by keyboard.
    _message->setTabChangesFocus(true);
    f->addWidget(_message);
    connect(_subject, &QLineEdit::returnPressed, _message, [this] { _message->setFocus(); });
    _messageError = errorLabel();
    _messageError->setObjectName(u"messageError"_s);
    _counter = styledLabel(feedback::counterText(0), 12, QFont::Normal, theme::hint());
    _counter->setObjectName(u"counter"_s);
    auto *under = new QHBoxLayout;
    under->addWidget(_messageError, 1);
    under->addWidget(_counter, 0, Qt::AlignRight);
    f->addLayout(under);
    // Typing and pasting stop at the cap: what goes past it is cut from the text just added.
    connect(_message->document(), &QTextDocument::contentsChange, this, [this](int at, int, int added) {
        const int excess = int(_message->toPlainText().size()) - feedback::kMaxMessage;
        // Only additions are cut back. An edit that removes text is never undone here, even if the
        // text is still over the cap.
        if (excess > 0 && added > 0) {
            // characterCount includes the document's final paragraph separator, hence the -1.
            // Example: the text is 3 over the cap after 5 characters were pasted at position at.
            // Then end is at+5, the selection runs from at+2 to at+5, and the last 3 pasted
            // characters are removed. That removal fires this handler again with added 0, which
            // only updates the counter.
            const int end = std::min(at + added, _message->document()->characterCount() - 1);
            QTextCursor c(_message->document());
            c.setPosition(std::max(at, end - excess));
            c.setPosition(end, QTextCursor::KeepAnchor);
            c.removeSelectedText();
        }
        _counter->setText(feedback::counterText(int(_message->toPlainText().size())));
    });
    f->addSpacing(4);
    f->addWidget(_ratingRow());
    f->addSpacing(8);

    _send = new QPushButton;
    _send->setObjectName(u"sendFeedback"_s);
    _send->setCursor(Qt::PointingHandCursor);
    _send->setMinimumHeight(52);
    _send->setStyleSheet(u"#sendFeedback{background:%1; border:none; border-radius:14px;}"
                         u"#sendFeedback:disabled{background:%2;}"_s
                             .arg(theme::css(theme::dark()), theme::css(theme::darkDisabled())));
    // The button's label is a layout of child widgets, not button text, so the icon can be swapped
    // for the spinner. Both labels ignore the mouse so clicks land on the button.
    auto *sh = new QHBoxLayout(_send);
    sh->setContentsMargins(0, 14, 0, 14);
    sh->setSpacing(8);
    sh->addStretch(1);
    auto *sendIcon = new QLabel;
    sendIcon->setObjectName(u"sendIcon"_s);
    sendIcon->setPixmap(iconPixmap(AppIcon::Send, Qt::white, 20));
    sendIcon->setAttribute(Qt::WA_TransparentForMouseEvents);
    _spinner = new Spinner(18, Qt::white);
    _spinner->hide();
    sh->addWidget(sendIcon);
    sh->addWidget(_spinner);
    auto *sendText = styledLabel(u"Kirim Feedback"_s, 16, QFont::ExtraBold, Qt::white);
    sendText->setAttribute(Qt::WA_TransparentForMouseEvents);
    sh->addWidget(sendText);
    sh->addStretch(1);
    // The returned task is dropped. _submit's own _sending flag is what prevents overlapping
    // sends.
    connect(_send, &QPushButton::clicked, this, [this] { _submit(); });
    f->addWidget(_send);

    v->addWidget(form);
    v->addStretch(1);
    scroll->setWidget(content);

    auto *frame = new PageFrame(u"Feedback"_s, scroll, this, false, 0.28);
    frame->titleBar()->setBackVisible(true);
    frame->titleBar()->setTitleCentered(true);
    // Back pops only when the navigator has a page beneath this one; otherwise the click does
    // nothing.
    connect(frame->titleBar(), &TitleBar::backRequested, this, [this] {
        if (Navigator *nav = Navigator::of(this); nav && nav->canPop())
            nav->pop();
    });
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(frame);
}

FeedbackPage::~FeedbackPage() = default;

QWidget *FeedbackPage::_headerCard()
{
    auto *card = new QFrame;
    card->setObjectName(u"feedbackHeader"_s);
    card->setStyleSheet(u"#feedbackHeader{background:%1; border-radius:20px;}"_s.arg(theme::css(theme::feedbackHeader())));
    addShadow(card, theme::feedbackGlow(), 20, 10);
    _headerGrid = new QGridLayout(card);
    _headerGrid->setContentsMargins(18, 18, 18, 18);
    _headerGrid->setHorizontalSpacing(14);
    _headerGrid->setVerticalSpacing(10);
    _headerGrid->setColumnStretch(1, 1);
    auto *tile = new QLabel;
    tile->setFixedSize(54, 54);
    tile->setAlignment(Qt::AlignCenter);
    tile->setPixmap(iconPixmap(AppIcon::Feedback, theme::feedbackIcon(), 30));
    tile->setStyleSheet(u"background:white; border-radius:14px;"_s);
    _headerGrid->addWidget(tile, 0, 0);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(styledLabel(u"Kirim Feedback"_s, 18, QFont::ExtraBold, Qt::white));
    // The email is read once, when the card is built. With no user, or a user with an empty email,
    // the header shows Tidak diketahui.
    const auto user = _db.auth().currentUser();
    const QString email = user && !user->email.isEmpty() ? user->email : u"Tidak diketahui"_s;
    auto *mail = elidedLabel(12.5, QFont::Normal, theme::withAlpha(theme::onPrimary(), 179));
    mail->setObjectName(u"headerEmail"_s);
    mail->setText(email);
    texts->addWidget(mail);
    _headerGrid->addLayout(texts, 0, 1);
    // An empty business ID is shown as a dash.
    auto *pill = styledLabel(u"ID Usaha: "_s + (_idUsaha.isEmpty() ? u"-"_s : _idUsaha), 12, QFont::Bold, Qt::white);
    pill->setObjectName(u"headerPill"_s);
    pill->setStyleSheet(u"#headerPill{color:white; background:%1; border-radius:12px; padding:6px 10px;}"_s
                            .arg(theme::css(theme::withAlpha(theme::onPrimary(), 56))));
    _headerPill = pill;
    // The pill is placed now, using the page's width before any layout, and again on every resize.
    _placeHeaderPill();
    return card;
}

void FeedbackPage::_placeHeaderPill()
{
    // The helper is told whether the page is narrower than 560 px, and the pill's place in the
    // header grid follows from that each time.
    placeBesideOrUnder(_headerGrid, _headerPill, width() < 560);
}

void FeedbackPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _placeHeaderPill();
    // Six lines high in the text size of the window's width.
    _message->setFixedHeight(QFontMetrics(_message->font()).lineSpacing() * 6 + 28);
}

QWidget *FeedbackPage::_categoryChips()
{
    auto *w = new QWidget;
    auto *flow = new FlowLayout(w, 8);
    const QStringList cats = feedback::categories();
    for (int i = 0; i < cats.size(); ++i) {
        auto *chip = new QPushButton(appIcon(categoryIcon(i), theme::ink(), 18), cats[i]);
        chip->setObjectName(u"chip"_s);
        chip->setCheckable(true);
        // The chips share the parent w, so autoExclusive makes them one radio group: checking one
        // unchecks the rest.
        chip->setAutoExclusive(true);
        chip->setChecked(i == 0);
        chip->setFont(theme::font(13, QFont::Bold));
        chip->setCursor(Qt::PointingHandCursor);
        chip->setStyleSheet(u"#chip{background:white; color:%1; border:1px solid %2; border-radius:16px; padding:6px 12px;}"
                            u"#chip:checked{background:%3; border:1px solid %4;}"_s
                                .arg(theme::css(theme::ink()), theme::css(theme::chipOutline()), theme::css(theme::chipSelected()),
                                     theme::css(theme::chipSelectedOutline())));
        // Each chip captures its own category name, so clicking the chip that is already checked
        // just sets the same name again.
        connect(chip, &QPushButton::clicked, this, [this, name = cats[i]] { _kategori = name; });
        flow->addWidget(chip);
        _chips << chip;
    }
    return w;
}

QWidget *FeedbackPage::_ratingRow()
{
    auto *w = new QWidget;
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);
    v->addWidget(styledLabel(u"Rating (opsional)"_s, 14, QFont::Bold, theme::ink()));
    auto *h = new QHBoxLayout;
    h->setSpacing(2);
    // Each star captures its 1-based value n, so clicking the third star sets a rating of 3.
    for (int n = 1; n <= 5; ++n) {
        auto *star = new QToolButton;
        star->setToolTip(QString::number(n));
        star->setAutoRaise(true);
        star->setFixedSize(40, 40);
        star->setCursor(Qt::PointingHandCursor);
        star->setStyleSheet(u"QToolButton{border:none; background:transparent;}"_s);
        connect(star, &QToolButton::clicked, this, [this, n] { _setRating(n); });
        h->addWidget(star);
        _stars << star;
    }
    h->addStretch(1);
    v->addLayout(h);
    // Called with 0 so the stars are first painted empty without setting a rating.
    _setRating(0);
    return w;
}

void FeedbackPage::_setRating(int n)
{
    // Only a positive n changes the rating; zero just repaints. Once a star has been clicked, the
    // rating stays set until another star is chosen.
    if (n > 0)
        _rating = n;
    for (int i = 0; i < _stars.size(); ++i) {
        // Star i (0-based) is lit when the rating is greater than i. With a rating of 3, stars 0
        // to 2 are filled at 33 px and stars 3 and 4 are outlined at 30 px.
        const bool on = _rating && *_rating > i;
        _stars[i]->setIcon(appIcon(on ? AppIcon::Star : AppIcon::StarOutline, on ? theme::starOn() : theme::starOff(), 33));
        _stars[i]->setIconSize(on ? QSize(33, 33) : QSize(30, 30));
    }
}

void FeedbackPage::_setSending(bool on)
{
    _sending = on;
    _send->setEnabled(!on);
    _spinner->setVisible(on);
    // The send icon is not kept in a field, so it is found by object name among the button's
    // children. The spinner takes its place while sending.
    if (auto *icon = _send->findChild<QLabel *>(u"sendIcon"_s))
        icon->setVisible(!on);
}

QCoro::Task<> FeedbackPage::_submit()
{
    // A second click while a send is running is ignored.
    if (_sending)
        co_return;
    const QString subjectError = feedback::subjectError(_subject->text());
    const QString messageError = feedback::messageError(_message->toPlainText());
    _subjectError->setText(subjectError);
    _subjectError->setVisible(!subjectError.isEmpty());
    _messageError->setText(messageError);
    _messageError->setVisible(!messageError.isEmpty());
    // Both errors are worked out and shown before returning, so the user sees every problem at
    // once and a field that is now valid has its old error hidden.
    if (!subjectError.isEmpty() || !messageError.isEmpty())
        co_return;
    if (QWidget *focused = focusWidget())
        focused->clearFocus();

    // The user is read again at send time rather than taken from the header, so a sign-out since
    // the page opened is caught here.
    const auto user = _db.auth().currentUser();
    if (!user) {
        co_await untilClosed(showTopToast(this, u"Anda belum login"_s, AppIcon::Info));
        co_return;
    }
    // The draft is built from the fields before the await, so edits made during the send do not
    // change what is sent.
    const feedback::Draft draft{_idUsaha, _kategori, _subject->text(), _message->toPlainText(), _rating};
    std::shared_ptr<FeedbackSender> sender = _sender;   // outlives the page if it closes meanwhile
    // self becomes null if the page is destroyed during an await, and each resume checks it before
    // touching any member.
    QPointer self(this);
    _setSending(true);
    QString failure;
    try {
        co_await sender->send(user->id, user->email, draft);
    } catch (const std::exception &e) {
        // Any std::exception from the send becomes the text of the failure toast.
        failure = u"Gagal mengirim: "_s + QString::fromUtf8(e.what());
    }
    if (!self)
        co_return;
    if (failure.isEmpty()) {
        co_await untilClosed(showTopToast(this, u"Terima kasih! Feedback terkirim."_s, AppIcon::CheckCircle));
        if (!self)
            co_return;
        // Pops only if this page is still the navigator's current page, so a page pushed on top in
        // the meantime is not popped by mistake.
        if (Navigator *nav = Navigator::of(this); nav && nav->current() == this)
            nav->pop();
    } else {
        co_await untilClosed(showTopToast(this, failure, AppIcon::Warning, std::chrono::milliseconds(2000)));
    }
    // Reached after a failure, or after a success where the page was not popped. A page that was
    // popped and destroyed is caught by self.
    if (self)
        _setSending(false);
}
