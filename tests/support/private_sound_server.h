#pragma once
// A sound server of the test's own, with just the devices a test names, made
// the process's server (PULSE_SERVER) while it lives. GStreamer's device
// listing and elements connect anew each time and so follow it; Qt Multimedia
// keeps the server it met first.
#include <QByteArray>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <signal.h>

namespace tivu::test
{

class PrivateSoundServer
{
public:
    // modules: pulseaudio -L arguments besides the socket, e.g. "module-null-sink sink_name=out".
    explicit PrivateSoundServer(const QStringList &modules)
    {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
        if (program.isEmpty() || !_dir.isValid())
            return;
        _socket = _dir.filePath(QStringLiteral("native"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), _dir.path());
        env.insert(QStringLiteral("PULSE_STATE_PATH"), _dir.path());
        env.remove(QStringLiteral("PULSE_SERVER"));
        _process.setProcessEnvironment(env);
        _process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList args{
            QStringLiteral("--daemonize=no"),
            QStringLiteral("--exit-idle-time=-1"),
            QStringLiteral("-n"),
            QStringLiteral("--log-level=error"),
            QStringLiteral("-L"),
            QStringLiteral("module-native-protocol-unix socket=%1 auth-anonymous=1").arg(_socket)};
        for (const QString &m : modules)
            args << QStringLiteral("-L") << m;
        _process.start(program, args);
        if (!_process.waitForStarted(10000))
            return;
        _previous = qgetenv("PULSE_SERVER");
        _hadPrevious = qEnvironmentVariableIsSet("PULSE_SERVER");
        qputenv("PULSE_SERVER", address().toUtf8());
        // Up once a client can ask it.
        QDeadlineTimer deadline(20000);
        while (!deadline.hasExpired() && _process.state() == QProcess::Running) {
            if (QFileInfo::exists(_socket) && pactl({QStringLiteral("info")}))
                break;
            QTest::qWait(50);
        }
        _up = _process.state() == QProcess::Running && pactl({QStringLiteral("info")});
    }

    ~PrivateSoundServer()
    {
        if (_process.state() != QProcess::NotRunning) {
            resume();
            if (_hadPrevious)
                qputenv("PULSE_SERVER", _previous);
            else
                qunsetenv("PULSE_SERVER");
            _process.terminate();
            if (!_process.waitForFinished(10000))
                _process.kill();
            _process.waitForFinished(10000);
        }
    }

    PrivateSoundServer(const PrivateSoundServer &) = delete;
    PrivateSoundServer &operator=(const PrivateSoundServer &) = delete;

    bool isUp() const { return _up; }
    // Stops the server from answering (SIGSTOP), as a hung one would, and lets it go on.
    void pause() const { sendSignal(SIGSTOP); }
    void resume() const { sendSignal(SIGCONT); }
    qint64 pid() const { return _process.processId(); }
    QString address() const { return QStringLiteral("unix:") + _socket; }

    // Runs pactl against this server; true when it succeeded.
    bool pactl(const QStringList &args, QByteArray *out = nullptr) const
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PULSE_SERVER"), address());
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("pactl"), args);
        if (!p.waitForFinished(20000))
            return false;
        if (out)
            *out = p.readAllStandardOutput();
        return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

private:
    void sendSignal(int sig) const
    {
        if (_process.processId() > 0)
            ::kill(pid_t(_process.processId()), sig);
    }

    QTemporaryDir _dir;
    QString _socket;
    QProcess _process;
    QByteArray _previous;
    bool _hadPrevious = false;
    bool _up = false;
};

} // namespace tivu::test
