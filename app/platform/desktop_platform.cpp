#include "platform/desktop_platform.h"

#include "platform/desktop_audio_player.h"
#include "platform/desktop_audio_recorder.h"
#include "platform/desktop_file_dialog.h"
#include "platform/desktop_url_opener.h"

namespace tivu
{

void installDesktopPlatform()
{
    AudioRecorder::setInstance(std::make_unique<DesktopAudioRecorder>());
    AudioPlayer::setFactory([](QObject *parent) { return std::make_unique<DesktopAudioPlayer>(parent); });
    FileDialog::setInstance(std::make_unique<DesktopFileDialog>());
    UrlOpener::setInstance(std::make_unique<DesktopUrlOpener>());
}

} // namespace tivu
