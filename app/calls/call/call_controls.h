#pragma once
// The round controls of the call pages and the bar they sit in: mute, the
// camera (video calls) or the speaker (voice calls), and hang-up.
#include <QAbstractButton>
#include <QColor>
#include <QString>

#include "calls/call/call_style.h"

namespace tivu
{

// A white icon on a filled circle, tappable over its whole area. Its icon and
// fill are also properties ("iconName", "fill") for whoever inspects the page.
class CallButton : public QAbstractButton
{
    Q_OBJECT
public:
    CallButton(const CallPageLook &look, const QString &iconName, const QColor &fill, int radius,
               QWidget *parent = nullptr);
    void setLook(const QString &iconName, const QColor &fill);
    QString iconName() const { return _icon; }
    QColor color() const { return _fill; }
    QSize sizeHint() const override { return {2 * _radius, 2 * _radius}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    CallPageLook _look;
    QString _icon;
    QColor _fill;
    int _radius;
};

class CallControlBar : public QWidget
{
    Q_OBJECT
public:
    // video: the camera control, else the speaker control.
    CallControlBar(const CallPageLook &look, bool video, QWidget *parent = nullptr);
    // Shows what is on and off: a muted microphone and an off camera in red.
    void showState(bool muted, bool camOff, bool speakerOn);

    CallButton *muteButton() const { return _mute; }
    CallButton *cameraButton() const { return _camera; }
    CallButton *speakerButton() const { return _speaker; }
    CallButton *hangUpButton() const { return _hangUp; }

private:
    CallPageLook _look;
    CallButton *_mute;
    CallButton *_camera = nullptr;
    CallButton *_speaker = nullptr;
    CallButton *_hangUp;
};

} // namespace tivu
