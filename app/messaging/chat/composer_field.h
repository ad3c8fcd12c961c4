#pragma once
// The composer's text field: plain text of any length, growing with its text
// up to five lines and scrolling after that. Which key sends follows the
// setting "chat.enterSend" (default on): on, Enter sends and Shift+Enter breaks
// the line; off, Enter breaks the line and Ctrl+Enter sends.
#include <QPlainTextEdit>

namespace tivu
{

class ComposerField : public QPlainTextEdit
{
    Q_OBJECT
public:
    static constexpr int kMaxLines = 5;
    static constexpr int kMinHeight = 48; // one line, as tall as the round buttons
    static constexpr int kSlack = 2;

    explicit ComposerField(QWidget *parent = nullptr);

    QString text() const { return toPlainText(); }
    void setText(const QString &text);
    // Lines the text takes at the current width (wrapped lines count).
    int visualLines() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void submitted();

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void fitHeight();
    int heightFor(int lines) const;
};

} // namespace tivu
