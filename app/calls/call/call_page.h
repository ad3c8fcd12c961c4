#pragma once
// What the one-to-one and the group call page both are: a page that rings
// until it is answered, and the state either shows (answered, ended, muted,
// camera off, speaker on) with the status it reads.
#include <QString>

#include "ui/frame/page.h"

namespace tivu
{

class CallRinger;

class CallPage : public Page
{
    Q_OBJECT
public:
    QString status() const { return _status; }
    bool isAccepted() const { return _accepted; }
    bool isEnded() const { return _ended; }
    // The call has ended and the page shows why until it closes.
    bool isShowingEnd() const { return _ended && _endShown; }
    bool isMuted() const { return _muted; }
    bool isCamOff() const { return _camOff; }
    bool isSpeakerOn() const { return _speakerOn; }
    bool isRinging() const;
    CallRinger *ringer() const { return _ringer; }

protected:
    CallPage(const QString &status, QWidget *parent);

    QString _status;
    bool _accepted = false;
    bool _ended = false;
    bool _endShown = false;
    bool _muted = false;
    bool _camOff = false;
    bool _speakerOn = true;
    CallRinger *_ringer;
};

} // namespace tivu
