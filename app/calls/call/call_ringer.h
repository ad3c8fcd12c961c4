#pragma once
// The ringing of an incoming call, shared by the call pages: a pulse at once and
// every 1200 ms, and the ringtone on a loop.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class QTimer;

namespace tivu
{

class AudioPlayer;

class CallRinger : public QObject
{
    Q_OBJECT
public:
    explicit CallRinger(QObject *parent = nullptr);
    ~CallRinger() override;
    void _startRinging(QWidget *window);
    void _stopRinging();
    bool isRinging() const;
    int pulses() const { return _pulses; }
    // The ringtone bundled with the application, as a file the player can open.
    static QString bundledRingtone();
    static void setPulseIntervalMs(int ms);

private:
    void _playRingtone();
    void _pulse();

    QTimer *_ringTimer;
    std::unique_ptr<AudioPlayer> _player;
    QPointer<QWidget> _window;
    int _pulses = 0;
    bool _triedBundled = false;
};

} // namespace tivu
