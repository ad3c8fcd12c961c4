#pragma once
// A private D-Bus session bus for tests of the Secret Service key protector.
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QString>

namespace tivu::test
{

// A session bus of our own, without service activation, so nothing but what
// the test starts can answer on it.
class PrivateBus
{
public:
    ~PrivateBus() { stop(); }

    bool start(const QString &dir)
    {
        const QString config = dir + QStringLiteral("/bus.conf");
        QFile f(config);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        f.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                "<busconfig><type>session</type><listen>unix:tmpdir=" +
                dir.toUtf8() +
                "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                "<allow own=\"*\"/></policy></busconfig>\n");
        f.close();
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                        QStringLiteral("--print-address=1")});
        QElapsedTimer t;
        t.start();
        QByteArray out;
        while (!out.contains('\n') && t.elapsed() < 3000 && m_daemon.state() != QProcess::NotRunning) {
            m_daemon.waitForReadyRead(100);
            out += m_daemon.readAllStandardOutput();
        }
        address = QString::fromUtf8(out).trimmed();
        return !address.isEmpty();
    }

    void stop()
    {
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.kill();
            m_daemon.waitForFinished(2000);
        }
    }

    QString address;

private:
    QProcess m_daemon;
};

} // namespace tivu::test
