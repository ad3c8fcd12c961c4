#pragma once
// The open-file dialog on the desktop: a non-modal QFileDialog over the page,
// opening in the user's home folder, with sizes and contents of the picked
// files read on a worker thread.
#include "platform/media.h"

namespace tivu
{

class DesktopFileDialog : public FileDialog
{
public:
    void pickFiles(QWidget *parent, bool imagesOnly, bool withBytes, bool multiple, QObject *context,
                   std::function<void(QList<PickedFile>)> done) override;
};

// Reads what pickFiles reports for these paths (off the UI thread).
QList<PickedFile> readPickedFiles(const QStringList &paths, bool withBytes);

} // namespace tivu
