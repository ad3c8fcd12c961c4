#pragma once
// The round push-to-talk button. A press held for kLongPressMs is a long press:
// longPressStarted() fires then and longPressEnded() on release; a shorter press
// is a tap. Mouse and Space both work.
#include <QColor>
#include <QTimer>
#include <QWidget>

class QVariantAnimation;

namespace tivu
{

class TelsizTalkButton : public QWidget
{
    Q_OBJECT
public:
    enum class Look { Allowed, Recording, Locked };
    static constexpr int kLongPressMs = 500;
    static constexpr int kSize = 180;
    static constexpr int kRecordingSize = 210;
    static constexpr int kExtent = 240; // room for the largest circle and its glow
    // In a short window the button shrinks, circle and icon alike, down to this.
    static constexpr int kMinExtent = 112;

    explicit TelsizTalkButton(QWidget *parent = nullptr);

    void setLook(Look look);
    Look look() const { return _look; }
    // Current circle diameter (animated), at full size.
    int diameter() const { return _diameter; }
    // The diameter as drawn: smaller while the button has less than kExtent of room.
    double shownDiameter() const { return _diameter * scale(); }
    bool isLongPressing() const { return _longPress; }

    QSize sizeHint() const override { return {kExtent, kExtent}; }
    QSize minimumSizeHint() const override { return {kMinExtent, kMinExtent}; }
    // Presses on w (the texts under the circle) count as presses on the button.
    void addGestureArea(QWidget *w);

Q_SIGNALS:
    void tapped();
    void longPressStarted();
    void longPressEnded();

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    double scale() const;
    void _press();
    void _release();

    Look _look = Look::Allowed;
    int _diameter = kSize;
    bool _pressed = false;
    bool _longPress = false;
    QTimer _hold;
    QVariantAnimation *_anim;
};

} // namespace tivu
