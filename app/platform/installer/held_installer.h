#pragma once
// A downloaded installer held open from its checks until it is handed to the
// system, so that what the system starts is what was checked.
#include <QByteArray>
#include <QString>

#include <memory>

namespace tivu
{

class HeldInstaller
{
public:
    // Opens the regular file at path once, never through a link; none on
    // failure. Windows: the file itself, with writing, renaming and deleting it
    // denied while it is held. Elsewhere the system denies no writer, so the
    // bytes are copied from the descriptor just opened into a read-only file in
    // a new folder inside privateFolder (owner-only, as the folder must be), and
    // that copy is what is checked and handed over.
    static std::unique_ptr<HeldInstaller> open(const QString &path, const QString &privateFolder);
    ~HeldInstaller();
    HeldInstaller(const HeldInstaller &) = delete;
    HeldInstaller &operator=(const HeldInstaller &) = delete;

    // The file that is checked and handed to the system's handler.
    QString path() const { return _path; }
    qint64 size() const;
    // Up to max bytes from offset, read through the held handle; empty on error.
    QByteArray read(qint64 offset, qint64 max) const;
    // The system's handler has been given path(): a copy stays for it once
    // this object has gone (the next open removes it).
    void handedOver() { _handedOver = true; }

#ifdef Q_OS_WIN
    void *handle() const
    {
        return _handle;
    }
#else
    int descriptor() const
    {
        return _fd;
    }
#endif

private:
    HeldInstaller() = default;
    // One read through the handle: the count read, 0 at the end, -1 on error.
    qint64 readAt(qint64 offset, char *to, qint64 n) const;

    QString _path;
    bool _handedOver = false;
#ifdef Q_OS_WIN
    void *_handle = nullptr;
#else
    int _fd = -1;
    QString _copyFolder;
#endif
};

} // namespace tivu
