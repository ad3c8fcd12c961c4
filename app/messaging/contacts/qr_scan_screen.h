#pragma once
// "QR tara": the camera picture filling the page; the first non-empty code it
// reads closes the page with that code as its result. When the camera or the
// decoder cannot be used the page says why instead.
#include <QString>

#include <memory>

#include "ui/frame/page.h"

namespace tivu
{

class PlainLabel;
class QrScanner;
class RtcVideoView;

class QrScanScreen : public Page
{
    Q_OBJECT
public:
    explicit QrScanScreen(QWidget *parent = nullptr);
    ~QrScanScreen() override;

    bool isDone() const { return _done; }
    // The failure text, shown centred; empty while the camera works.
    QString failureText() const;
    QrScanner *scanner() const { return _scanner.get(); }

    // One detection: the codes' raw texts, in the order found.
    void _onDetect(const QStringList &codes);

private:
    void _onFailed(const QString &code, const QString &details);

    std::unique_ptr<QrScanner> _scanner;
    RtcVideoView *_view = nullptr;
    PlainLabel *_failure = nullptr;
    bool _done = false;
};

} // namespace tivu
