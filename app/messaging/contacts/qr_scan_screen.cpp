/*
 * Shows the camera picture for QR scanning over a black backdrop, with a failure label stacked in
 * the same place and hidden until the scanner reports an error. The scanner feeds frames to the
 * video view and starts on the next event-loop turn. The first detection with a non-empty first
 * code sets _done, stops the scanner and finishes the page with that code; after that both
 * detections and failures are ignored.
 */
#include "messaging/contacts/qr_scan_screen.h"

#include "messaging/contacts/contact_style.h"
#include "messaging/contacts/contact_texts.h"
#include "platform/qr_scanner.h"
#include "platform/webrtc.h"
#include "ui/style/scale.h"
#include "ui/widgets/plain_label.h"

#include <QPainter>
#include <QStackedLayout>
#include <QTimer>

namespace tivu
{

namespace
{

class BlackBody : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), contact_style::kScanBackdrop);
    }
};

} // namespace

QrScanScreen::QrScanScreen(QWidget *parent) : Page(contacttexts::scanTitle(), parent)
{
    setObjectName(QStringLiteral("qrScanScreen"));
    auto *black = new BlackBody;
    auto *stack = new QStackedLayout(black);
    // StackAll keeps the failure label and the video view overlapping and both able to show, so
    // raise decides which is on top.
    stack->setStackingMode(QStackedLayout::StackAll);
    _failure = new PlainLabel(black);
    _failure->setObjectName(QStringLiteral("scanFailure"));
    _failure->setWordWrap(true);
    _failure->setAlignment(Qt::AlignCenter);
    _failure->setColor(contact_style::kScanText);
    _failure->setContentsMargins(kit::space::xxxl, kit::space::xxxl, kit::space::xxxl, kit::space::xxxl);
    _failure->hide();
    stack->addWidget(_failure);
    _view = new RtcVideoView(black);
    _view->setObjectName(QStringLiteral("scanView"));
    _view->setCover(true);
    stack->addWidget(_view);
    setBody(black);

    // The view draws the scanner's frames, so it is wired before start.
    _scanner = QrScanner::create(this);
    _view->setFrames(_scanner->frames());
    connect(_scanner.get(), &QrScanner::detected, this, &QrScanScreen::_onDetect);
    connect(_scanner.get(), &QrScanner::failed, this, &QrScanScreen::_onFailed);
    // Started once the page is built, so a failure finds it complete.
    QTimer::singleShot(0, this, [this] {
        // Skipped when a detection already finished the page before the timer fired.
        if (!_done)
            _scanner->start();
    });
}

QrScanScreen::~QrScanScreen()
{
    if (_scanner)
        _scanner->stop();
}

QString QrScanScreen::failureText() const
{
    // Empty unless the failure label is visible, so stale text never leaks out.
    return _failure->isVisibleTo(body()) ? _failure->text() : QString();
}

void QrScanScreen::_onDetect(const QStringList &codes)
{
    // _done makes finish run at most once, even when the scanner reports again before it stops.
    if (_done || codes.isEmpty())
        return;
    // Only the first code of a detection counts; an empty one is ignored.
    const QString text = codes.first();
    if (text.isEmpty())
        return;
    _done = true;
    // The scanner is stopped before finish so no further codes arrive while the page closes.
    _scanner->stop();
    finish(text);
}

void QrScanScreen::_onFailed(const QString &code, const QString &details)
{
    if (_done)
        return;
    _view->hide();
    // Three lines: a general message, the reason for the error code, and the scanner's details
    // when it gives any.
    QString text = contacttexts::cameraFailed() + QLatin1Char('\n') + contacttexts::cameraFailureReason(code);
    if (!details.isEmpty())
        text += QLatin1Char('\n') + details;
    _failure->setText(text);
    _failure->show();
    _failure->raise();
}

} // namespace tivu
