#pragma once
// The text story editor's content: a field on the chosen story colour, the
// colour dots and the two actions. The dialog around it acts on its signals.
#include <QColor>
#include <QList>
#include <QWidget>

class QPlainTextEdit;

namespace tivu
{

// Longest text a story can have, in characters.
inline constexpr int kStoryMaxChars = 200;

class PlainLabel;
class TextButton;
class StoryShareButton;
class StoryColorDot;

class StoryEditor : public QWidget
{
    Q_OBJECT
public:
    explicit StoryEditor(QWidget *parent = nullptr);

    int colorIndex() const { return _index; }
    QColor color() const;
    void selectColor(int index);
    QPlainTextEdit *field() const { return _field; }
    QList<StoryColorDot *> dots() const { return _dots; }
    void focusText();
    // What "Paylaş" does: emits shared with the trimmed text, or nothing for a blank one.
    void share();

Q_SIGNALS:
    void shared(const QString &text, const QColor &color);
    void cancelled();

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void limitLength();

    int _index = 0;
    QPlainTextEdit *_field;
    QString _accepted; // the text as last let in
    PlainLabel *_counter;
    QList<StoryColorDot *> _dots;
    TextButton *_cancel;
    StoryShareButton *_share;
};

// One colour dot of the editor; the selected one wears a white ring.
class StoryColorDot : public QWidget
{
    Q_OBJECT
public:
    StoryColorDot(const QColor &color, QWidget *parent = nullptr);
    void setSelected(bool on);
    bool isSelected() const { return _selected; }
    QColor color() const { return _color; }
    QSize sizeHint() const override { return {26, 26}; }

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    QColor _color;
    bool _selected = false;
};

// Number of characters (graphemes) of text, as the user counts them.
int storyCharCount(const QString &text);

} // namespace tivu
