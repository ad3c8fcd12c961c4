#pragma once
// The bottom of a conversation: the recording bar, the reply bar and the row
// with the attach button, the text field (growing to five lines; the setting
// "chat.enterSend" picks the key that sends), the microphone and the send button. Texts go through
// TivuService.sendText; files and voice notes are uploaded through the service, which owns their
// placeholders.
#include <QPointer>
#include <QWidget>

#include <optional>

#include "messaging/chat/composer_field.h"
#include "records/records.h"

namespace tivu
{

class IconButton;
class PlainLabel;

class ChatComposer : public QWidget
{
    Q_OBJECT
public:
    explicit ChatComposer(const Chat &chat, QWidget *parent = nullptr);
    ~ChatComposer() override;

    void _send();
    void _toggleRec();
    void _startRec();
    void _stopRecAndSend();
    void _pickFile();

    void setReplyTo(const MsgPtr &msg);
    const MsgPtr &replyTo() const { return _replyTo; }
    bool isRecording() const { return _recording; }

    ComposerField *field() const { return _field; }
    QWidget *micButton() const { return _mic; }
    QWidget *sendButton() const { return _sendBtn; }
    QWidget *attachButton() const;
    QWidget *replyBar() const { return _replyBar; }
    QWidget *recordingBar() const { return _recBar; }
    IconButton *replyCloseButton() const { return _replyClose; }

    // Voice notes under this many bytes are refused as too short.
    static constexpr qint64 kMinVoiceBytes = 800;

Q_SIGNALS:
    // After a text was handed to the service.
    void sent();

private:
    bool stillShown() const;
    void snack(const QString &text, int ms) const;
    void updateBars();
    void recordingFinished(const QString &path, const QString &error);

    Chat _chat;
    MsgPtr _replyTo;
    bool _recording = false;
    bool _starting = false;
    QString _recPath; // the file this page asked the recorder for
    ComposerField *_field;
    IconButton *_attach;
    QWidget *_mic;
    QWidget *_sendBtn;
    QWidget *_recBar;
    QWidget *_replyBar;
    PlainLabel *_replyText;
    IconButton *_replyClose;
};

} // namespace tivu
