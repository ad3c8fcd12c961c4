#pragma once
#include <QAbstractButton>

namespace tivu
{

// The composer's round button: send on orange, microphone on teal, stop on red.
class QiroSendButton : public QAbstractButton
{
    Q_OBJECT
public:
    enum class Mode { send, mic, stop };
    explicit QiroSendButton(QWidget *parent = nullptr);
    void setMode(Mode m);
    Mode mode() const { return _mode; }
    QSize sizeHint() const override { return {46, 46}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    Mode _mode = Mode::mic;
};

} // namespace tivu
