#pragma once
// Tells a page when the server connection comes back after being down, so a
// request it could not send goes out then. Lives as long as its parent page.
#include <QObject>

#include <functional>

namespace tivu
{

class ConnectionWatch : public QObject
{
    Q_OBJECT
public:
    // returned runs each time the connection goes from down to up.
    ConnectionWatch(QObject *parent, std::function<void()> returned);

private:
    std::function<void()> _returned;
    bool _was;
};

} // namespace tivu
