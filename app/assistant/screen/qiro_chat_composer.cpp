// The page's composer: the text, the file picker, the reply target and the
// voice recording that is sent when it stops.
#include "assistant/screen/qiro_chat_screen.h"

#include <QFileInfo>
#include <QPlainTextEdit>

#include "assistant/engine/chat_controller.h"
#include "assistant/engine/qiro_recordings.h"
#include "assistant/engine/tivu_qiro_transport.h"
#include "assistant/qiro_texts.h"
#include "assistant/screen/qiro_send_button.h"
#include "core/core_texts.h"
#include "platform/media.h"
#include "ui/frame/snack_host.h"
#include "ui/widgets/plain_label.h"

namespace tivu
{

void QiroChatScreen::_updateComposer()
{
    // Typed text wins: any non-blank text shows send, even while recording; otherwise the button
    // shows stop while recording and mic when idle, and the banner follows the recording alone.
    if (!_input->toPlainText().trimmed().isEmpty())
        _sendButton->setMode(QiroSendButton::Mode::send);
    else
        _sendButton->setMode(_recording ? QiroSendButton::Mode::stop : QiroSendButton::Mode::mic);
    _banner->setVisible(_recording);
}

void QiroChatScreen::_setReplyTo(const QiroMessagePtr &message)
{
    _replyTo = message;
    _replyBar->setVisible(bool(message));
    if (message) {
        // Line breaks become spaces so the preview stays on one line; the tooltip holds the same
        // text.
        const QString preview = message->preview().replace(QLatin1Char('\n'), QLatin1Char(' '));
        _replyText->setText(preview);
        setPlainToolTip(_replyText, preview);
        _input->setFocus();
    }
}

void QiroChatScreen::_send()
{
    const QString text = _input->toPlainText().trimmed();
    if (text.isEmpty())
        return;
    // Copied before _setReplyTo(nullptr) clears the member, so the send still quotes the chosen
    // message.
    const QiroMessagePtr replyTo = _replyTo;
    _input->clear();
    _setReplyTo(nullptr);
    _input->setFocus();
    controller.sendText(text, replyTo);
}

void QiroChatScreen::_pickAndSendFile()
{
    ChatController *c = &controller;
    const QPointer<QiroChatScreen> self(this);
    FileDialog::instance().pickFiles(
        this, false, false, false, this, [c, self](const QList<PickedFile> &files) {
            if (files.isEmpty())
                return;
            const PickedFile &f = files.first();
            if (QFileInfo(f.path).size() > kQiroMaxUploadBytes) {
                if (self)
                    showErrorSnack(self, coretexts::fileTooBig(), 4000);
                return;
            }
            c->sendFile(f.path, f.name.isEmpty() ? QFileInfo(f.path).fileName() : f.name);
        });
}

// ---- recording ----

void QiroChatScreen::_toggleRec()
{
    if (_recording)
        _stopRecAndSend();
    else
        _startRec();
}

void QiroChatScreen::_startRec()
{
    // Whether the microphone can be used is the recorder's to say: when it
    // cannot start, its own text is shown as it stands.
    AudioRecorder &rec = AudioRecorder::instance();
    // The path is chosen before starting so a failed start can delete whatever the recorder left
    // there.
    _recordingPath = qiroNewRecordingPath();
    const QPointer<QiroChatScreen> self(this);
    // The handler disconnects itself on its first call; the _recording check drops a started
    // signal that arrives after the user already stopped.
    _startedConn = connect(&rec, &AudioRecorder::started, this, [this](bool ok, const QString &error) {
        disconnect(_startedConn);
        if (!_recording)
            return;
        if (ok) {
            showSnack(this, qirotexts::recordingStarted(), 2000);
            return;
        }
        // The microphone could not be opened after all.
        _recording = false;
        qiroDropRecording(_recordingPath);
        _recordingPath.clear();
        controller._setPhase(QiroPhase::idle);
        _updateComposer();
        if (!error.isEmpty())
            showErrorSnack(this, error, 4000);
    });
    // Set before rec.start, so a started signal emitted inside start already finds the page
    // recording.
    _recording = true;
    _updateComposer();
    controller._setPhase(QiroPhase::listening);
    rec.start(_recordingPath, RecordFormat::WavMono16k);
}

void QiroChatScreen::_stopRecAndSend()
{
    if (!_recording)
        return;
    // Drops a pending started handler so a late start no longer shows the recording snack.
    disconnect(_startedConn);
    AudioRecorder &rec = AudioRecorder::instance();
    // The result is handled with the controller as context, so a page closed
    // right after stopping still sends what was recorded.
    auto conn = std::make_shared<QMetaObject::Connection>();
    const QPointer<QiroChatScreen> self(this);
    ChatController *c = &controller;
    *conn = connect(&rec, &AudioRecorder::finished, &controller,
                    [conn, self, c](const QString &path, const QString &error) {
                        // The connection is shared into the lambda so it can disconnect itself
                        // after the one finished signal it waits for.
                        QObject::disconnect(*conn);
                        if (self) {
                            self->_recordingEnded(path, error);
                            return;
                        }
                        // With the page gone, the same size rule as _recordingEnded applies, only
                        // without a snack.
                        if (!path.isEmpty() && QFileInfo(path).size() >= kMinRecordingBytes)
                            c->sendVoice(path);
                        else
                            qiroDropRecording(path);
                    });
    // State is cleared before stopping, so the composer switches back to the mic at once.
    _recording = false;
    _updateComposer();
    controller._setPhase(QiroPhase::idle);
    rec.stop();
}

void QiroChatScreen::_recordingEnded(const QString &path, const QString &error)
{
    _recordingPath.clear();
    // How the recording ended, in the media layer's words (a device that stopped answering).
    if (!error.isEmpty())
        showErrorSnack(this, error, 4000);
    if (path.isEmpty())
        return;
    // A file of at least kMinRecordingBytes is sent as voice; a shorter one is deleted and
    // reported as too short.
    if (QFileInfo(path).size() >= kMinRecordingBytes) {
        controller.sendVoice(path);
        return;
    }
    // Nothing will ever send a recording this short.
    qiroDropRecording(path);
    showSnack(this, qirotexts::tooShort(), 4000);
}

void QiroChatScreen::_dropRunningRecording()
{
    if (!_recording)
        return;
    _recording = false;
    disconnect(_startedConn);
    AudioRecorder &rec = AudioRecorder::instance();
    // The known path is copied because the member can change before finished arrives; it is
    // deleted now and again after finished, along with whatever path finished reports.
    const QString known = _recordingPath;
    auto conn = std::make_shared<QMetaObject::Connection>();
    *conn = connect(&rec, &AudioRecorder::finished, &controller, [conn, known](const QString &path) {
        QObject::disconnect(*conn);
        qiroDropRecording(path);
        qiroDropRecording(known);
    });
    rec.stop();
    qiroDropRecording(known);
    controller._setPhase(QiroPhase::idle);
}

} // namespace tivu
