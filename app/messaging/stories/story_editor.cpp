/*
 * Builds the text story editor: a plain text field drawn on the chosen colour, a grapheme counter,
 * a row of colour dots, and the cancel and share buttons. Every text change runs limitLength,
 * which counts graphemes rather than UTF-16 units. When an edit pushes the count past
 * kStoryMaxChars, it rewrites the field with only as much of the new input as fits, and keeps the
 * accepted text in _accepted for the next comparison. A dot click runs selectColor, which moves
 * the ring, recolours the share label and repaints the whole background. The surrounding dialog
 * reacts to shared and cancelled.
 */
#include "messaging/stories/story_editor.h"

#include "messaging/stories/stories_texts.h"
#include "messaging/stories/story_style.h"
#include "ui/buttons/hover_button.h"
#include "ui/buttons/text_button.h"
#include "ui/scaffolds/dialogs.h"
#include "ui/scaffolds/scaffolds_texts.h"
#include "ui/style/kit_style.h"
#include "ui/style/scale.h"
#include "ui/style/theme.h"
#include "ui/widgets/plain_label.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

namespace tivu
{

namespace
{

// Cut position after the first n graphemes of text (text.size() when it has fewer).
qsizetype graphemeCut(const QString &text, int n)
{
    // Each toNextBoundary call steps past one grapheme, so for "ab" and n = 1 the loop stops at
    // position 1. When the text runs out first, the finder returns -1 and the full size is
    // returned.
    QTextBoundaryFinder f(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (count < n) {
        if (f.toNextBoundary() < 0)
            return text.size();
        ++count;
    }
    // With n of zero or less the loop never runs, and the cut stays at position 0.
    return f.position();
}

} // namespace

// The start position is not counted as a boundary, so "a" counts 1. Empty text is forced to 0
// whatever the finder reports.
int storyCharCount(const QString &text)
{
    QTextBoundaryFinder f(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (f.toNextBoundary() >= 0)
        ++count;
    return text.isEmpty() ? 0 : count;
}

// The filled white button whose label takes the story colour.
class StoryShareButton : public HoverButton
{
public:
    explicit StoryShareButton(QWidget *parent = nullptr) : HoverButton(parent)
    {
        setText(storiestexts::storyShare());
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        theme::setFontPx(this, kit::type::text, QFont::DemiBold);
    }
    void setLabelColor(const QColor &c)
    {
        _label = c;
        update();
    }
    QColor labelColor() const { return _label; }
    // The width is the label plus 40 px of padding. The 40 px height matches the corner radius of
    // 20, so the ends are half circles.
    QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(text()) + 40, 40}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
        p.setPen(Qt::NoPen);
        // Hover and press share one lighter fill; _hover is kept by HoverButton.
        p.setBrush(_hover || isDown() ? kShareButtonDown : kStoryInk);
        p.drawRoundedRect(r, 20, 20);
        p.setPen(_label);
        p.setFont(font());
        p.drawText(r, Qt::AlignCenter, text());
        if (kit::showsFocus(this))
            kit::drawFocusRing(p, r, 20);
    }

private:
    QColor _label;
};

StoryColorDot::StoryColorDot(const QColor &color, QWidget *parent) : QWidget(parent), _color(color)
{
    setFixedSize(26, 26);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

void StoryColorDot::setSelected(bool on)
{
    _selected = on;
    update();
}

void StoryColorDot::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // When selected, the ellipse is inset by 1.25 px so its 2.5 px ring stays inside the 26 px
    // widget. When not selected, the fill covers the full rect with no pen.
    const QRectF r = QRectF(rect()).adjusted(1.25, 1.25, -1.25, -1.25);
    p.setBrush(_color);
    p.setPen(_selected ? QPen(kStoryInk, 2.5) : Qt::NoPen);
    p.drawEllipse(_selected ? r : QRectF(rect()));
    if (kit::showsFocus(this))
        kit::drawFocusRing(p, rect(), 13);
}

void StoryColorDot::mouseReleaseEvent(QMouseEvent *e)
{
    // A release counts as a click only inside the dot, so dragging off the dot before letting go
    // cancels it.
    if (rect().contains(e->position().toPoint()))
        Q_EMIT clicked();
}

void StoryColorDot::keyPressEvent(QKeyEvent *e)
{
    // The dot takes strong focus, so Space, Return and Enter act as a click for keyboard users.
    if (e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        Q_EMIT clicked();
    else
        QWidget::keyPressEvent(e);
}

StoryEditor::StoryEditor(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("storyEditor"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(kit::space::xxxl, 22, kit::space::xxxl, kit::space::ml);
    col->setSpacing(0);

    _field = new QPlainTextEdit(this);
    _field->setObjectName(QStringLiteral("storyText"));
    _field->setPlaceholderText(storiestexts::storyHint());
    _field->setFrameShape(QFrame::NoFrame);
    _field->setTabChangesFocus(true);
    _field->setStyleSheet(
        QStringLiteral("QPlainTextEdit { background: transparent; color: %1; border: none; }")
            .arg(kStoryInk.name()));
    QPalette pal = _field->palette();
    pal.setColor(QPalette::PlaceholderText, storyInk(0.7));
    pal.setColor(QPalette::Text, kStoryInk);
    _field->setPalette(pal);
    theme::setFontPx(_field, kit::type::display);
    // Room for four lines; longer texts scroll.
    const int line = QFontMetrics(theme::font(20)).lineSpacing();
    // The height is four times the line spacing of theme::font(20), plus the document margin above
    // and below, plus 4 px.
    _field->setFixedHeight(4 * line + 2 * int(_field->document()->documentMargin()) + 4);
    col->addWidget(_field);

    _counter = styledLabel({}, kStoryCounter, this);
    _counter->setObjectName(QStringLiteral("storyCounter"));
    _counter->setAlignment(Qt::AlignRight);
    col->addWidget(_counter);
    connect(_field, &QPlainTextEdit::textChanged, this, &StoryEditor::limitLength);

    col->addSpacing(kit::space::sm);
    auto *dots = new QHBoxLayout;
    dots->setSpacing(0);
    dots->addStretch(1);
    const QList<QColor> &colors = storyColors();
    for (int i = 0; i < colors.size(); ++i) {
        auto *d = new StoryColorDot(colors[i], this);
        d->setObjectName(QStringLiteral("storyDot%1").arg(i));
        // Each lambda captures its own i, so every dot selects its own index.
        connect(d, &StoryColorDot::clicked, this, [this, i] { selectColor(i); });
        dots->addSpacing(kit::space::xxs);
        dots->addWidget(d);
        dots->addSpacing(kit::space::xxs);
        _dots << d;
    }
    dots->addStretch(1);
    col->addLayout(dots);

    col->addSpacing(kit::space::xl);
    auto *actions = new QHBoxLayout;
    actions->setSpacing(kit::space::s);
    actions->addStretch(1);
    _cancel = new TextButton(scaffoldstexts::cancelAction(), storyInk(0.7), this);
    connect(_cancel, &QAbstractButton::clicked, this, &StoryEditor::cancelled);
    actions->addWidget(_cancel);
    _share = new StoryShareButton(this);
    _share->setObjectName(QStringLiteral("storyShare"));
    connect(_share, &QAbstractButton::clicked, this, &StoryEditor::share);
    actions->addWidget(_share);
    col->addLayout(actions);

    // Starts on the default colour and fills the counter, showing 0/200 before any typing.
    selectColor(0);
    limitLength();
}

QColor StoryEditor::color() const
{
    // QList::value gives an invalid QColor for an index outside the list; selectColor keeps _index
    // inside it.
    return storyColors().value(_index);
}

void StoryEditor::selectColor(int index)
{
    // Indexes outside the colour list are ignored, and the current colour stays.
    if (index < 0 || index >= storyColors().size())
        return;
    _index = index;
    for (int i = 0; i < _dots.size(); ++i)
        _dots[i]->setSelected(i == index);
    _share->setLabelColor(color());
    // Repaints the editor so paintEvent fills the background with the new colour.
    update();
}

void StoryEditor::focusText()
{
    // Focusing is deferred by one pass of the event loop, so it runs after the dialog has finished
    // showing. Because _field is the context object, the call is dropped if the field is already
    // gone.
    QTimer::singleShot(0, _field, [f = _field] { f->setFocus(Qt::OtherFocusReason); });
}

void StoryEditor::share()
{
    // Text made only of whitespace trims to empty and emits nothing.
    const QString text = _field->toPlainText().trimmed();
    if (text.isEmpty())
        return;
    Q_EMIT shared(text, color());
}

// Example: 198 graphemes are accepted and a 5-grapheme paste lands in the middle. The common head
// and tail cover the 198 old graphemes and inserted holds the 5. Room is 2, so only the first 2
// pasted graphemes stay, and the cursor lands right after them.
void StoryEditor::limitLength()
{
    const QString text = _field->toPlainText();
    int count = storyCharCount(text);
    if (count > kStoryMaxChars) {
        // Input past the limit is refused: what was there stays, and of what
        // came in (a key, a paste) only as much as fits.
        const QString &before = _accepted;
        qsizetype head = 0;
        while (head < before.size() && head < text.size() && before[head] == text[head])
            ++head;
        qsizetype tail = 0;
        // The tail is bounded by the sizes minus head, so the common suffix never overlaps the
        // common prefix already matched.
        while (tail < before.size() - head && tail < text.size() - head &&
               before[before.size() - 1 - tail] == text[text.size() - 1 - tail])
            ++tail;
        const QString kept = text.left(head) + text.right(tail);
        const QString inserted = text.mid(head, text.size() - head - tail);
        const int room = kStoryMaxChars - storyCharCount(kept);
        const qsizetype fit = room > 0 ? graphemeCut(inserted, room) : 0;
        const QString next = text.left(head) + inserted.left(fit) + text.right(tail);
        // Without the blocker, setPlainText would emit textChanged and re-enter limitLength.
        const QSignalBlocker block(_field);
        _field->setPlainText(next);
        QTextCursor c = _field->textCursor();
        c.setPosition(int(head + fit));
        _field->setTextCursor(c);
        // The count is taken again on the rewritten text, so the counter shows what the field
        // really holds.
        count = storyCharCount(next);
        _accepted = next;
    } else {
        _accepted = text;
    }
    _counter->setText(QStringLiteral("%1/%2").arg(count).arg(kStoryMaxChars));
}

// The fill is drawn under the children; the field shows it through because its stylesheet makes
// its background transparent.
void StoryEditor::paintEvent(QPaintEvent *)
{
    // Covers the dialog's own surface: the whole dialog takes the story colour.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 16, 16);
    p.fillPath(path, color());
}

} // namespace tivu
