#pragma once
// Runs tivu_instance_probe (instance_probe.cpp) on a throw-away profile and
// collects the lines it reports.
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace tivu::test
{

// HOME and the XDG folders of one profile, shared by every probe started on it.
class ProbeProfile
{
public:
    ProbeProfile()
    {
        const QString r = m_dir.path();
        for (const char *sub : {"data", "config", "cache", "run", "tmp"})
            QDir(r).mkpath(QString::fromLatin1(sub));
        QFile::setPermissions(r + QStringLiteral("/run"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert(QStringLiteral("HOME"), r);
        m_env.insert(QStringLiteral("XDG_DATA_HOME"), r + QStringLiteral("/data"));
        m_env.insert(QStringLiteral("XDG_CONFIG_HOME"), r + QStringLiteral("/config"));
        m_env.insert(QStringLiteral("XDG_CACHE_HOME"), r + QStringLiteral("/cache"));
        m_env.insert(QStringLiteral("XDG_RUNTIME_DIR"), r + QStringLiteral("/run"));
        m_env.insert(QStringLiteral("TMPDIR"), r + QStringLiteral("/tmp"));
        m_env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    }

    QString root() const { return m_dir.path(); }
    // The folder of the stores.
    QString dataDir() const { return m_dir.path() + QStringLiteral("/data/tivu"); }
    const QProcessEnvironment &env() const { return m_env; }

private:
    QTemporaryDir m_dir;
    QProcessEnvironment m_env;
};

class Probe
{
public:
    explicit Probe(const ProbeProfile &profile)
    {
        m_proc.setProcessEnvironment(profile.env());
        m_proc.setProcessChannelMode(QProcess::SeparateChannels);
        QObject::connect(&m_proc, &QProcess::readyReadStandardOutput, [this] { collect(); });
    }
    ~Probe()
    {
        if (m_proc.state() != QProcess::NotRunning) {
            m_proc.kill();
            m_proc.waitForFinished(5000);
        }
    }

    static QString program()
    {
        return QCoreApplication::applicationDirPath() + QStringLiteral("/tivu_instance_probe");
    }

    void start(const QStringList &args)
    {
        m_proc.start(program(), args);
        QVERIFY2(m_proc.waitForStarted(10000), qPrintable(m_proc.errorString()));
    }

    // Runs to the end; false when it did not end within the limit.
    bool run(const QStringList &args, int timeoutMs = 30000)
    {
        start(args);
        return finish(timeoutMs);
    }

    // Runs to the end while this process's event loop runs (a fake server in
    // this process must answer it).
    bool runServing(const QStringList &args, int timeoutMs = 30000)
    {
        start(args);
        const bool done =
            QTest::qWaitFor([this] { return m_proc.state() == QProcess::NotRunning; }, timeoutMs);
        collect();
        return done;
    }

    bool finish(int timeoutMs = 30000)
    {
        const bool done = m_proc.waitForFinished(timeoutMs);
        collect();
        return done;
    }

    void write(const QByteArray &bytes) { m_proc.write(bytes); }

    bool waitForLine(const QString &line, int timeoutMs = 15000)
    {
        return QTest::qWaitFor([&] { return m_lines.contains(line); }, timeoutMs);
    }

    const QStringList &lines() const { return m_lines; }
    // The rest of every line that starts with prefix and a space.
    QStringList values(const QString &prefix) const
    {
        QStringList out;
        for (const QString &l : m_lines)
            if (l.startsWith(prefix + QLatin1Char(' ')))
                out << l.mid(prefix.size() + 1);
        return out;
    }
    bool crashed() const { return m_proc.exitStatus() == QProcess::CrashExit; }
    int exitCode() const { return m_proc.exitCode(); }
    QString errors() { return QString::fromUtf8(m_proc.readAllStandardError()); }

private:
    void collect()
    {
        m_buffer += m_proc.readAllStandardOutput();
        qsizetype nl;
        while ((nl = m_buffer.indexOf('\n')) >= 0) {
            m_lines << QString::fromUtf8(m_buffer.left(nl));
            m_buffer.remove(0, nl + 1);
        }
    }

    QProcess m_proc;
    QByteArray m_buffer;
    QStringList m_lines;
};

} // namespace tivu::test
