#pragma once
// The "Aramalar" tab of the home screen: buttons for a voice, a video and a
// group call, the pickers of whom to call, and the empty call history. It also
// hosts the incoming-call watcher, which lives exactly as long as the home screen;
// the buttons and the history are built when the tab is first shown.
#include <QWidget>

#include <optional>

namespace tivu
{

class CallWatcher;
class Overlay;
struct Chat;

class CallsTab : public QWidget
{
    Q_OBJECT
public:
    explicit CallsTab(QWidget *parent = nullptr);

    CallWatcher *watcher() const { return _watcher; }

    void _startCall(const std::optional<Chat> &chat, bool group = false, bool video = false);
    void _pickGroupForCall(bool video);

protected:
    void showEvent(QShowEvent *e) override;

private:
    void _build();
    QWidget *_callBtn(QWidget *parent, const QString &icon, const QString &label, const QColor &colour,
                      std::function<void()> action);
    void _watch();

    CallWatcher *_watcher;
};

// Opens an outgoing group call on the chat unless a call is running.
void startGroupCall(QWidget *from, qint64 groupId, const QString &groupName, bool video);

} // namespace tivu
