#pragma once
// Opening addresses in the browser and local files in their default program.
#include "platform/media.h"

namespace tivu
{

class DesktopUrlOpener : public UrlOpener
{
public:
    // Web and mail addresses only: any other scheme could start a program of the
    // system's choosing with arguments from outside.
    bool openUrl(const QUrl &url) override;
    // Existing regular files only.
    bool openLocalFile(const QString &path) override;
};

} // namespace tivu
