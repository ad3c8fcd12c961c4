#pragma once
// A desktop profile of its own for tests of the real URL opener: the XDG
// folders point into a temporary folder whose mimeapps.list names a program
// only for the schemes given, so the desktop's default-program lookup answers
// from here. The previous environment comes back when it goes.
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <array>

namespace tivu::test
{

class DesktopProfile
{
public:
    explicit DesktopProfile(const QStringList &schemes)
    {
        QDir(_dir.path()).mkpath(QStringLiteral("config"));
        QDir(_dir.path()).mkpath(QStringLiteral("data/applications"));
        for (size_t i = 0; i < kNames.size(); ++i)
            _saved[i] = qgetenv(kNames[i]);
        const QByteArray config = _dir.filePath(QStringLiteral("config")).toUtf8();
        const QByteArray data = _dir.filePath(QStringLiteral("data")).toUtf8();
        qputenv("XDG_CONFIG_HOME", config);
        qputenv("XDG_CONFIG_DIRS", config);
        qputenv("XDG_DATA_HOME", data);
        qputenv("XDG_DATA_DIRS", data);
        setPrograms(schemes);
    }
    ~DesktopProfile()
    {
        for (size_t i = 0; i < kNames.size(); ++i)
            _saved[i].isNull() ? qunsetenv(kNames[i]) : qputenv(kNames[i], _saved[i]);
    }
    DesktopProfile(const DesktopProfile &) = delete;
    DesktopProfile &operator=(const DesktopProfile &) = delete;

    // The schemes the desktop names a program for; all others have none.
    void setPrograms(const QStringList &schemes)
    {
        _programs = schemes;
        QFile list(_dir.filePath(QStringLiteral("config/mimeapps.list")));
        if (!list.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return;
        list.write("[Default Applications]\n");
        for (const QString &s : schemes) {
            list.write(QStringLiteral("x-scheme-handler/%1=test-%1.desktop\n").arg(s).toUtf8());
            QFile entry(_dir.filePath(QStringLiteral("data/applications/test-%1.desktop").arg(s)));
            if (entry.open(QIODevice::WriteOnly | QIODevice::Truncate))
                entry.write("[Desktop Entry]\nType=Application\nName=Test\nExec=true %u\n");
        }
    }
    void forget(const QString &scheme)
    {
        QStringList rest = _programs;
        rest.removeAll(scheme);
        setPrograms(rest);
    }

private:
    static constexpr std::array<const char *, 4> kNames = {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS",
                                                           "XDG_DATA_HOME", "XDG_DATA_DIRS"};
    QTemporaryDir _dir;
    std::array<QByteArray, 4> _saved;
    QStringList _programs;
};

} // namespace tivu::test
