/*
 * A line edit that passes each user edit, with the accepted text and caret from before it, through
 * an EditRule. It shows the rule's result and signals only when the accepted text really changes.
 */
#include "widget/money_field.h"

#include <QSignalBlocker>

MoneyField::MoneyField(QWidget *parent)
    : MoneyField([formatter = ThousandSeparatorInputFormatter()](const FieldEdit &before, const FieldEdit &after) {
          return formatter.formatEditUpdate(before, after);
      },
                 parent)
{
}

MoneyField::MoneyField(EditRule rule, QWidget *parent) : QLineEdit(parent), _rule(std::move(rule))
{
    setInputMethodHints(Qt::ImhDigitsOnly);
    connect(this, &QLineEdit::cursorPositionChanged, this, [this](int, int now) { _caret = now; });
    connect(this, &QLineEdit::textEdited, this, &MoneyField::_onEdited);
}

void MoneyField::setAmountText(const QString &text)
{
    _accepted = text;
    setText(text);
}

void MoneyField::_onEdited(const QString &text)
{
    const FieldEdit before{_accepted, _caret};
    // _caret still holds the caret from before the keystroke, because the cursorPositionChanged
    // handler records every move until this point.
    const FieldEdit after = _rule(before, {text, cursorPosition()});
    {
        // Blocked so that putting back the rule's text and caret does not fire
        // cursorPositionChanged and set _caret halfway. _caret is set explicitly below.
        const QSignalBlocker block(this);
        setText(after.text);
        setCursorPosition(after.caret);
    }
    _caret = after.caret;
    if (after.text == _accepted)
        return;   // refused, or nothing changed
    _accepted = after.text;
    emit amountEdited(after.text);
}
