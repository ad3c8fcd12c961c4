/*
 * ChatComposer builds the bottom of a conversation page as a column: a recording bar, a reply bar,
 * and a row holding the attach button, a multi-line field, a microphone and a send button. Text,
 * voice notes and files all go out through the service returned by tivu(), and each of them first
 * passes afterKeyCheck, which re-enters the same method once the user confirms. Recording uses the
 * app-wide AudioRecorder singleton, and _starting and _recPath mark the single recording this
 * composer asked for, so signals about any other recording are ignored. Asynchronous callbacks
 * hold a QPointer and, once the composer is gone, either return or only delete temporary files.
 * Snacks appear only while the page is still on its stack.
 */
#include "messaging/chat/composer.h"

#include <QDateTime>
#include <QFile>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "assistant/qiro_texts.h"
#include "core/app_snack.h"
#include "core/core_texts.h"
#include "core/service/tivu_service.h"
#include "e2e/temp_files.h"
#include "messaging/chat/chat_style.h"
#include "messaging/chat/chat_texts.h"
#include "messaging/chat/composer_field.h"
#include "messaging/chat/key_change_gate.h"
#include "platform/media.h"
#include "ui/buttons/hover_button.h"
#include "ui/buttons/icon_button.h"
#include "ui/frame/page.h"
#include "ui/frame/snack_host.h"
#include "ui/scaffolds/scaffolds_texts.h"
#include "ui/style/icons.h"
#include "ui/style/palette.h"
#include "ui/style/scale.h"
#include "ui/style/theme.h"
#include "ui/widgets/plain_label.h"

namespace tivu
{

namespace
{

// A filled circle with an icon in the middle (microphone, send).
class RoundButton : public HoverButton
{
public:
    // Fixed at 48×48 with a 24 px icon drawn at (12,12), so the icon sits centred.
    RoundButton(const QString &iconName, const QColor &fill, const QColor &iconColor, QWidget *parent)
        : HoverButton(parent), _icon(iconName), _fill(fill), _iconColor(iconColor)
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setFixedSize(48, 48);
    }
    void setLook(const QString &iconName, const QColor &fill, const QColor &iconColor)
    {
        _icon = iconName;
        _fill = fill;
        _iconColor = iconColor;
        update();
    }
    QString iconName() const { return _icon; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // On hover the fill is drawn 12% lighter (factor 112).
        p.setBrush(_hover ? _fill.lighter(112) : _fill);
        // Shrinking the rect by one pixel keeps the antialiased edge inside the widget.
        p.drawEllipse(rect().adjusted(0, 0, -1, -1));
        // The focus ring is inset one more pixel over the fill; the button takes focus by Tab
        // only.
        if (hasFocus()) {
            p.setPen(QPen(palette::onSurface, 1.5));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(rect().adjusted(1, 1, -2, -2));
        }
        p.drawPixmap(QRect(12, 12, 24, 24), iconPixmap(_icon, _iconColor, 24));
    }

private:
    QString _icon;
    QColor _fill;
    QColor _iconColor;
};

// Walks up the parent chain to the nearest Page and returns nullptr if there is none; the
// const_cast is needed only because parentWidget yields non-const pointers.
Page *composerPage(const QWidget *w)
{
    for (QWidget *p = const_cast<QWidget *>(w); p; p = p->parentWidget())
        if (auto *page = qobject_cast<Page *>(p))
            return page;
    return nullptr;
}

QString failureText(int status, const QString &error)
{
    // A status of 0 means no HTTP answer, so the service's error text is shown instead, e.g. 413
    // gives prefix + "HTTP 413".
    return chattexts::sendFailedPrefix() + (status ? chattexts::httpFailure(status) : error);
}

} // namespace

ChatComposer::ChatComposer(const Chat &chat, QWidget *parent) : QWidget(parent), _chat(chat)
{
    // The recorder's and the sends' bars sit above the composer, not over it.
    setProperty(kKeepClearOfBars, true);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    // Recording bar.
    _recBar = new QWidget(this);
    _recBar->setAutoFillBackground(true);
    {
        QPalette pal = _recBar->palette();
        QColor bg = chat_style::kRecording;
        bg.setAlphaF(0.2f);
        // An opaque blend of 20% recording colour over 80% page background, computed per channel,
        // e.g. red = 0xF4/255·0.2 + background red·0.8.
        pal.setColor(QPalette::Window,
                     QColor::fromRgbF(float(bg.redF() * 0.2 + palette::pageBackground.redF() * 0.8),
                                      float(bg.greenF() * 0.2 + palette::pageBackground.greenF() * 0.8),
                                      float(bg.blueF() * 0.2 + palette::pageBackground.blueF() * 0.8)));
        _recBar->setPalette(pal);
        auto *row = new QHBoxLayout(_recBar);
        row->setContentsMargins(kit::space::l, kit::space::sm, kit::space::l, kit::space::sm);
        row->setSpacing(kit::space::s);
        auto *dot = iconLabel(QStringLiteral("fiber_manual_record"), 14, chat_style::kRecording, _recBar);
        row->addWidget(dot);
        auto *label = styledLabel(chattexts::recordingBar(), chat_style::kRecordingText, _recBar);
        row->addWidget(label, 1);
    }
    col->addWidget(_recBar);

    // Reply bar.
    _replyBar = new QWidget(this);
    _replyBar->setAutoFillBackground(true);
    {
        QPalette pal = _replyBar->palette();
        pal.setColor(QPalette::Window, palette::surface);
        _replyBar->setPalette(pal);
        auto *row = new QHBoxLayout(_replyBar);
        row->setContentsMargins(kit::space::ml, kit::space::s, kit::space::s, 0);
        row->setSpacing(kit::space::s);
        auto *bar = new QWidget(_replyBar);
        bar->setFixedSize(3, 34);
        bar->setAutoFillBackground(true);
        QPalette bp = bar->palette();
        bp.setColor(QPalette::Window, palette::primary);
        bar->setPalette(bp);
        row->addWidget(bar);
        auto *lines = new QVBoxLayout;
        lines->setSpacing(1);
        auto *title = styledLabel(chattexts::replying(), chat_style::kReplyTitle, _replyBar);
        lines->addWidget(title);
        _replyText = styledLabel({}, chat_style::kReplyText, _replyBar);
        _replyText->setElide(Qt::ElideRight);
        lines->addWidget(_replyText);
        row->addLayout(lines, 1);
        _replyClose = new IconButton(icon(QStringLiteral("close"), theme::kMutedText), {}, _replyBar);
        _replyClose->setIconPx(20);
        _replyClose->setAccessibleName(scaffoldstexts::closeAction());
        // Clearing the reply through setReplyTo also hides the bar via updateBars.
        connect(_replyClose, &QAbstractButton::clicked, this, [this] { setReplyTo(nullptr); });
        row->addWidget(_replyClose);
    }
    col->addWidget(_replyBar);

    // The row.
    auto *rowBox = new QWidget(this);
    rowBox->setAutoFillBackground(true);
    {
        QPalette pal = rowBox->palette();
        pal.setColor(QPalette::Window, palette::surface);
        rowBox->setPalette(pal);
    }
    auto *row = new QHBoxLayout(rowBox);
    row->setContentsMargins(kit::space::sm, kit::space::s, kit::space::sm, kit::space::sm);
    row->setSpacing(kit::space::s);
    _attach = new IconButton(icon(QStringLiteral("attach_file"), theme::kMutedText), chattexts::attachFile(),
                             rowBox);
    connect(_attach, &QAbstractButton::clicked, this, &ChatComposer::_pickFile);
    row->addWidget(_attach, 0, Qt::AlignBottom);

    _field = new ComposerField(rowBox);
    _field->setPlaceholderText(chattexts::messageHint());
    _field->setStyleSheet(
        chat_style::roundFieldSheet("QPlainTextEdit", palette::pageBackground, 24, "8px 14px"));
    theme::setFontPx(_field, kit::type::lead);
    // Both the field's submit and the send button lead into _send, so they behave the same.
    connect(_field, &ComposerField::submitted, this, &ChatComposer::_send);
    row->addWidget(_field, 1, Qt::AlignBottom);

    auto *mic = new RoundButton(QStringLiteral("mic"), palette::cardAlt, theme::kMutedText, rowBox);
    mic->setAccessibleName(QStringLiteral("mic"));
    connect(mic, &QAbstractButton::clicked, this, &ChatComposer::_toggleRec);
    _mic = mic;
    row->addWidget(mic, 0, Qt::AlignBottom);
    // Only the mic is hidden; updateBars still restyles it.
    if (_chat.chatKind == QLatin1String("ai"))
        mic->hide(); // the assistant's chats take no voice notes here

    auto *send = new RoundButton(QStringLiteral("send"), palette::secondary, chat_style::kOnFilled, rowBox);
    send->setAccessibleName(QStringLiteral("send"));
    connect(send, &QAbstractButton::clicked, this, &ChatComposer::_send);
    _sendBtn = send;
    row->addWidget(send, 0, Qt::AlignBottom);
    col->addWidget(rowBox);

    // Only the recording this page asked for is this page's business.
    AudioRecorder &rec = AudioRecorder::instance();
    connect(&rec, &AudioRecorder::started, this, [this](bool ok, const QString &error) {
        // _starting is set only by _startRec, so starts asked for elsewhere do not reach this
        // composer.
        if (!_starting)
            return;
        _starting = false;
        if (!ok) {
            // On failure the planned file is removed and the path cleared, so neither the
            // destructor nor recordingFinished will act on it.
            QFile::remove(_recPath);
            _recPath.clear();
            // The media layer's text is the user's text; it is shown as it stands.
            if (!error.isEmpty())
                snack(error, kSnackDefault);
            return;
        }
        // If the page has left its stack, _recording stays false, so recordingFinished ignores the
        // result and the destructor stops the recorder and deletes the file.
        if (!stillShown())
            return;
        _recording = true;
        updateBars();
        snack(qirotexts::recordingStarted(), kSnackSoon);
    });
    connect(&rec, &AudioRecorder::finished, this, &ChatComposer::recordingFinished);

    // At first both bars are hidden and the mic shows its idle look.
    updateBars();
}

ChatComposer::~ChatComposer()
{
    // A non-empty _recPath means a recording has started or is starting.
    if (_recPath.isEmpty())
        return;
    // Leaving the page drops a running recording and its file.
    AudioRecorder &rec = AudioRecorder::instance();
    const QString path = _recPath;
    // The single-shot handler lives on the recorder, so the file is still deleted after the
    // recorder finishes writing, when this composer no longer exists.
    QObject::connect(
        &rec, &AudioRecorder::finished, &rec, [path](const QString &) { QFile::remove(path); },
        Qt::SingleShotConnection);
    rec.stop();
    // The file is also removed right away, before the recorder has reported anything.
    QFile::remove(path);
}

QWidget *ChatComposer::attachButton() const
{
    return _attach;
}

bool ChatComposer::stillShown() const
{
    const Page *page = composerPage(this);
    // Inside a Page, what counts is whether the page is still stacked; otherwise it is the
    // composer's own visibility.
    return page ? page->isInStack() : isVisible();
}

void ChatComposer::snack(const QString &text, int ms) const
{
    if (stillShown())
        showSnack(this, text, ms);
}

void ChatComposer::updateBars()
{
    _recBar->setVisible(_recording);
    _replyBar->setVisible(_replyTo != nullptr);
    if (_replyTo)
        _replyText->setText(_replyTo->text.isEmpty() ? chattexts::replyAttachment() : _replyTo->text);
    // _mic is set only to the RoundButton made in the constructor, so the cast holds.
    auto *mic = static_cast<RoundButton *>(_mic);
    if (_recording)
        mic->setLook(QStringLiteral("stop"), chat_style::kRecording, chat_style::kOnFilled);
    else
        mic->setLook(QStringLiteral("mic"), palette::cardAlt, theme::kMutedText);
}

void ChatComposer::setReplyTo(const MsgPtr &msg)
{
    _replyTo = msg;
    updateBars();
    if (msg)
        _field->setFocus();
}

void ChatComposer::_send()
{
    // Text that is empty or only whitespace does nothing, and the field keeps what it has.
    const QString text = _field->text().trimmed();
    if (text.isEmpty())
        return;
    // When offline the text stays in the field so the user can retry.
    if (!tivu().connected) {
        snack(coretexts::offlineRetry(), kSnackDefault);
        return;
    }
    if (tivu().asksBeforeSend(_chat)) {
        // After confirmation _send runs again and reads the field afresh, so any edits made in
        // between are what gets sent.
        afterKeyCheck(this, _chat, [this] { _send(); });
        return;
    }
    std::optional<qint64> quoted;
    if (_replyTo)
        quoted = _replyTo->id;
    tivu().sendText(_chat, text, quoted);
    // The field and the reply are cleared and sent is emitted as soon as the text is handed over,
    // without waiting for delivery.
    _field->clear();
    setReplyTo(nullptr);
    Q_EMIT sent();
}

void ChatComposer::_toggleRec()
{
    // While a start is pending (_starting), clicks are ignored so a second recording cannot begin.
    if (_recording)
        _stopRecAndSend();
    else if (!_starting)
        afterKeyCheck(this, _chat, [this] { _startRec(); });
}

void ChatComposer::_startRec()
{
    AudioRecorder &rec = AudioRecorder::instance();
    if (!rec.hasPermission()) {
        snack(chattexts::micDenied(), kSnackDefault);
        return;
    }
    const std::optional<QString> folder = tempfiles::ensurePrivateFolder();
    // With no private folder, nothing starts and no message is shown.
    if (!folder)
        return;
    // The path has the form <folder>/ses_<ms since epoch>.m4a.
    _recPath = *folder + QStringLiteral("/ses_") + QString::number(QDateTime::currentMSecsSinceEpoch()) +
               QStringLiteral(".m4a");
    // Set before start so the started handler accepts the answer.
    _starting = true;
    rec.start(_recPath, RecordFormat::AacM4a);
}

void ChatComposer::_stopRecAndSend()
{
    if (!_recording)
        return;
    AudioRecorder::instance().stop();
}

void ChatComposer::recordingFinished(const QString &path, const QString &error)
{
    // Only acts on this composer's own running recording.
    if (_recPath.isEmpty() || !_recording)
        return;
    const QString mine = _recPath;
    _recPath.clear();
    _recording = false;
    updateBars();
    // How the recording ended, in the media layer's words (a device that stopped answering).
    if (!error.isEmpty())
        snack(error, kSnackDefault);
    const QString file = path.isEmpty() ? QString() : path;
    // The recorder produced no file, so only the planned path is removed.
    if (file.isEmpty()) {
        QFile::remove(mine);
        return;
    }
    QPointer<ChatComposer> self(this);
    TivuService::readFileAsync(
        file, TivuService::kMaxUploadBytes, this,
        [self, file, mine](std::optional<QByteArray> bytes, bool tooBig) {
            // Removes the returned file and, if it differs, the planned path as well.
            const auto drop = [&] {
                QFile::remove(file);
                if (mine != file)
                    QFile::remove(mine);
            };
            if (!self) {
                drop();
                return;
            }
            if (tooBig) {
                drop();
                self->snack(coretexts::fileTooBig(), kSnackDefault);
                return;
            }
            // A missing or very small result (under kMinVoiceBytes) is treated as a recording that
            // was too short.
            if (!bytes || bytes->size() < kMinVoiceBytes) {
                drop();
                self->snack(qirotexts::tooShort(), kSnackDefault);
                return;
            }
            // The upload name gets a fresh timestamp and does not take the local file name.
            const QString name = QStringLiteral("ses_") +
                                 QString::number(QDateTime::currentMSecsSinceEpoch()) +
                                 QStringLiteral(".m4a");
            // The file goes once its upload has been tried, whatever the page does.
            drop();
            tivu().sendVoiceNote(self->_chat, name, *bytes, self, [self](int status, const QString &) {
                // A 200 is silent; a non-zero status means refused, and 0 means no answer came.
                if (!self || status == 200)
                    return;
                self->snack(status ? chattexts::voiceRefused() : chattexts::voiceFailed(), kSnackDefault);
            });
        });
}

void ChatComposer::_pickFile()
{
    if (tivu().asksBeforeSend(_chat)) {
        // Once confirmed, the whole pick starts over.
        afterKeyCheck(this, _chat, [this] { _pickFile(); });
        return;
    }
    QPointer<ChatComposer> self(this);
    FileDialog::instance().pickFiles(window(), false, false, false, this, [self](QList<PickedFile> files) {
        if (!self || files.isEmpty())
            return;
        // Only the first picked file is sent.
        const PickedFile f = files.first();
        // The size is checked before reading, using the picker's reported size.
        if (f.size > TivuService::kMaxUploadBytes) {
            self->snack(coretexts::fileTooBig(), kSnackDefault);
            return;
        }
        // An empty byte array is dropped without a message.
        auto upload = [self, name = f.name](const QByteArray &bytes) {
            if (!self || bytes.isEmpty())
                return;
            tivu().sendChatFile(self->_chat, name, bytes, self, [self](int status, const QString &error) {
                if (self && status != 200)
                    self->snack(failureText(status, error), kSnackDefault);
            });
        };
        // Some pickers deliver the bytes directly, so no read is needed.
        if (f.bytes) {
            upload(*f.bytes);
            return;
        }
        // The read enforces the limit again; a nullopt result sends nothing and shows nothing.
        TivuService::readFileAsync(f.path, TivuService::kMaxUploadBytes, self,
                                   [self, upload](std::optional<QByteArray> bytes, bool tooBig) {
                                       if (!self)
                                           return;
                                       if (tooBig) {
                                           self->snack(coretexts::fileTooBig(), kSnackDefault);
                                           return;
                                       }
                                       if (bytes)
                                           upload(*bytes);
                                   });
    });
}

} // namespace tivu
