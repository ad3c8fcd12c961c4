#pragma once
// Opening addresses in the browser and local files in their default program.
#include "platform/media.h"

namespace tivu
{

// The extension (lower case, without the dot) of a file that the system would
// run rather than show when asked to open it (programs, scripts, installers,
// shortcuts, .desktop entries), or an empty string. Judged on every platform:
// a Windows program can be run on Linux too, and a file moves between machines.
QString programExtension(const QString &path);

class DesktopUrlOpener : public UrlOpener
{
public:
    // Whether the address is one this opener would hand over at all.
    static bool allowed(const QUrl &url);
    // Web, mail and text-message addresses only: any other scheme could start a
    // program of the system's choosing with arguments from outside.
    bool openUrl(const QUrl &url) override;
    // Hands over only when the system names a program for the address's
    // scheme (or cannot say): the system's opener reports success before it
    // has found one.
    void openUrlChecked(const QUrl &url, QObject *context, std::function<void(bool opened)> done) override;
    // How long the default-program lookup may take before the address is handed over anyway.
    static constexpr int kLookupLimitMs = 5000;
    // Existing regular files only, and never one the system would run.
    bool openLocalFile(const QString &path) override;
    // The folder that holds an existing file (on Windows with the file selected).
    bool revealInFolder(const QString &path) override;
    // An existing regular file, not a link, opened with the system's handler
    // for its type even when that runs it.
    bool openInstaller(const QString &path) override;
};

} // namespace tivu
