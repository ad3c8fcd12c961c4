/*
 * Sizes a plain-text field to its wrapped text. Every text change and every layout size change
 * calls fitHeight, which counts the visual lines and fixes the height to at most kMaxLines of
 * them, never below kMinHeight. It turns on the vertical scroll bar only past that limit. sizeHint
 * and minimumSizeHint use the same heightFor sum, so layouts agree with the fixed height. Return
 * and Enter are intercepted to emit submitted or insert a line break, and the chat.enterSend
 * setting is read again at each key press.
 */
#include "messaging/chat/composer_field.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextBlock>

#include <algorithm>

#include "core/setting_keys.h"

namespace tivu
{

ComposerField::ComposerField(QWidget *parent) : QPlainTextEdit(parent)
{
    setTabChangesFocus(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QPlainTextEdit::textChanged, this, &ComposerField::fitHeight);
    // Wrapping can change the line count without any text change, so a change in the laid-out
    // document size also refits.
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &ComposerField::fitHeight);
    fitHeight();
}

void ComposerField::setText(const QString &text)
{
    setPlainText(text);
    moveCursor(QTextCursor::End);
}

int ComposerField::visualLines() const
{
    int lines = 0;
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) {
        const QTextLayout *l = b.layout();
        // A block with no laid-out lines yet still counts as one line; otherwise every wrapped
        // line of the block counts.
        lines += l && l->lineCount() > 0 ? l->lineCount() : 1;
        // Counting stops once past kMaxLines, because callers only need to know the text is over
        // the limit.
        if (lines > kMaxLines)
            break; // more than the field ever shows
    }
    return std::max(1, lines);
}

int ComposerField::heightFor(int lines) const
{
    const QMargins m = contentsMargins();
    const QMargins vm = viewportMargins();
    // A little room below the last line: laid-out lines can be a pixel taller
    // than the font's spacing, and the field must never scroll before it must.
    const int text = lines * fontMetrics().lineSpacing() + int(2 * document()->documentMargin()) + kSlack;
    // The contents margins hold the frame, the border and the padding.
    return text + m.top() + m.bottom() + vm.top() + vm.bottom();
}

QSize ComposerField::sizeHint() const
{
    return {QPlainTextEdit::sizeHint().width(),
            std::max(heightFor(std::min(visualLines(), kMaxLines)), kMinHeight)};
}

QSize ComposerField::minimumSizeHint() const
{
    return {QPlainTextEdit::minimumSizeHint().width(), std::max(heightFor(1), kMinHeight)};
}

void ComposerField::fitHeight()
{
    const int lines = visualLines();
    // Past kMaxLines the height stays at kMaxLines lines and the scroll bar takes over.
    setVerticalScrollBarPolicy(lines > kMaxLines ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    const int h = std::max(heightFor(std::min(lines, kMaxLines)), kMinHeight);
    if (h != height() || maximumHeight() != h)
        setFixedHeight(h);
    updateGeometry();
}

void ComposerField::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        // The keypad flag is dropped, so keypad Enter behaves like the main Return key.
        const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
        const bool enterSends = settingkeys::readBool(QStringLiteral("chat.enterSend"));
        // With enterSend on, any Enter without Shift sends, Ctrl+Enter included, and Shift+Enter
        // breaks the line. With it off, only a held Ctrl sends.
        const bool send = enterSends ? !(mods & Qt::ShiftModifier) : bool(mods & Qt::ControlModifier);
        if (send) {
            e->accept();
            Q_EMIT submitted();
            return;
        }
        // A line break, whichever modifier came with it.
        insertPlainText(QStringLiteral("\n"));
        ensureCursorVisible();
        e->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(e);
}

void ComposerField::resizeEvent(QResizeEvent *e)
{
    QPlainTextEdit::resizeEvent(e);
    fitHeight();
}

} // namespace tivu
