#pragma once
// Makes the private folder of decrypted copies impossible to remove, as a file
// held open makes it on Windows: a file inside a folder that cannot be written
// to, or (for root, whom permissions do not stop) the folder given to another
// user, which is never touched. Undone when the object goes.
#include "e2e/temp_files.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace tivu::test
{

class StuckPrivateFolder
{
public:
    StuckPrivateFolder()
    {
        const std::optional<QString> folder = tempfiles::ensurePrivateFolder();
        if (!folder)
            return;
        _folder = QFile::encodeName(*folder);
        _inner = QFile::encodeName(*folder + QStringLiteral("/acik"));
        QDir().mkpath(QString::fromLocal8Bit(_inner));
        QFile held(QString::fromLocal8Bit(_inner) + QStringLiteral("/dec_acik.pdf"));
        if (!held.open(QIODevice::WriteOnly) || held.write("gizli") != 5)
            return;
        held.close();
        _root = ::geteuid() == 0;
        _stuck =
            _root ? ::chown(_folder.constData(), 65534, 65534) == 0 : ::chmod(_inner.constData(), 0500) == 0;
    }
    ~StuckPrivateFolder()
    {
        if (!_stuck)
            return;
        if (_root)
            (void)::chown(_folder.constData(), 0, 0);
        else
            (void)::chmod(_inner.constData(), 0700);
    }
    StuckPrivateFolder(const StuckPrivateFolder &) = delete;
    StuckPrivateFolder &operator=(const StuckPrivateFolder &) = delete;

    bool stuck() const { return _stuck; }

private:
    QByteArray _folder;
    QByteArray _inner;
    bool _root = false;
    bool _stuck = false;
};

} // namespace tivu::test
