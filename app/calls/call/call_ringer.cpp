#include "calls/call/call_ringer.h"

#include "core/setting_keys.h"
#include "platform/media.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

namespace tivu
{

namespace
{
constexpr int kRingPulseMs = 1200;
int g_pulseIntervalMs = kRingPulseMs;
} // namespace

CallRinger::CallRinger(QObject *parent) : QObject(parent), _ringTimer(new QTimer(this))
{
    connect(_ringTimer, &QTimer::timeout, this, &CallRinger::_pulse);
}

CallRinger::~CallRinger() = default;

void CallRinger::setPulseIntervalMs(int ms)
{
    g_pulseIntervalMs = ms;
}

bool CallRinger::isRinging() const
{
    return _ringTimer->isActive();
}

void CallRinger::_startRinging(QWidget *window)
{
    _window = window;
    _pulse();
    _ringTimer->start(g_pulseIntervalMs);
    _playRingtone();
}

void CallRinger::_pulse()
{
    // The desktop's strong pulse: the window asks for attention.
    ++_pulses;
    if (_window)
        QApplication::alert(_window->window(), 0);
}

QString CallRinger::bundledRingtone()
{
    // The player opens files, not resources: the tone is copied once into a
    // private folder of this run (never a fixed name in the shared temp folder).
    static QTemporaryDir folder;
    static QString path;
    if (!path.isEmpty() && QFileInfo(path).isFile())
        return path;
    QFile in(QStringLiteral(":/assets/sounds/ringtone.wav"));
    if (!folder.isValid() || !in.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = in.readAll();
    const QString target = folder.filePath(QStringLiteral("ringtone.wav"));
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        return {};
    out.close();
    path = target;
    return path;
}

void CallRinger::_playRingtone()
{
    _player = AudioPlayer::create(this);
    if (!_player)
        return;
    _triedBundled = false;
    connect(_player.get(), &AudioPlayer::failed, this, [this] {
        // The chosen tone failed: the bundled one; if that fails too the page
        // rings without sound.
        if (_triedBundled || !_ringTimer->isActive())
            return;
        _triedBundled = true;
        const QString tone = bundledRingtone();
        if (!tone.isEmpty())
            _player->playFile(tone, true);
    });
    const QString chosen = settingkeys::readText(QStringLiteral("ntf.ringtonePath"));
    if (!chosen.isEmpty() && QFileInfo(chosen).isFile()) {
        _player->playFile(chosen, true);
        return;
    }
    _triedBundled = true;
    const QString tone = bundledRingtone();
    if (!tone.isEmpty())
        _player->playFile(tone, true);
}

void CallRinger::_stopRinging()
{
    _ringTimer->stop();
    if (_player)
        _player->stop();
}

} // namespace tivu
