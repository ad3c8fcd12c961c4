// The lower panel: the clip rows with their play buttons, or the transcript.
#include "calls/walkie_talkie/telsiz_tab.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "calls/call/call_style.h"
#include "calls/calls_texts.h"
#include "calls/walkie_talkie/walkie_talkie_texts.h"
#include "core/service/tivu_service.h"
#include "platform/media.h"
#include "ui/frame/overlay_host.h"
#include "ui/scaffolds/dialogs.h"
#include "ui/scaffolds/scaffolds_texts.h"
#include "ui/style/icons.h"
#include "ui/style/palette.h"
#include "ui/style/scale.h"
#include "ui/style/theme.h"
#include "ui/widgets/plain_label.h"

namespace tivu
{

// Collects the button named "play" from each row in `_clipLayout`, in layout order, which is the
// order of the clips given to `_voicesView`. The trailing stretch item has no widget, so it adds
// nothing.
QList<QPushButton *> TelsizTab::playButtons() const
{
    QList<QPushButton *> out;
    for (int i = 0; i < _clipLayout->count(); ++i)
        if (QWidget *row = _clipLayout->itemAt(i)->widget())
            if (auto *b = row->findChild<QPushButton *>(QStringLiteral("play")))
                out << b;
    return out;
}

void TelsizTab::_play(const QString &url)
{
    // Pressing the button of the clip already playing stops it and clears `_playingUrl`, so one
    // button toggles. Any other press first stops whatever plays, and an empty url stops without
    // starting anything. `_redraw` rebuilds the rows so their icons switch between stop and
    // play_arrow.
    if (_playingUrl && *_playingUrl == url) {
        _player->stop();
        _playingUrl.reset();
        _redraw();
        return;
    }
    _player->stop();
    if (url.isEmpty())
        return;
    _playingUrl = url;
    _player->playUrl(QUrl(url));
    _redraw();
}

void TelsizTab::_voicesView(const QList<MsgPtr> &clips)
{
    _noClips->setVisible(clips.isEmpty());
    _clipScroll->setVisible(!clips.isEmpty());
    // The last item is the stretch added in the constructor. Stopping at one item keeps it at the
    // bottom, so new rows stay packed at the top.
    while (_clipLayout->count() > 1) {
        QLayoutItem *item = _clipLayout->takeAt(0);
        // The row's own button may be the one being clicked.
        if (QWidget *w = item->widget()) {
            // Hiding takes the row off screen at once, while `deleteLater` waits until the click
            // that may still be running has returned.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    const QString groupName = _shownChat() ? _shownChat()->name : QString();
    // At most `kMaxClipRows` rows are built. With 45 clips, only the first 30 in the list get a
    // row.
    const int n = int(std::min<qsizetype>(clips.size(), kMaxClipRows));
    for (int i = 0; i < n; ++i) {
        const Msg &m = *clips[i];
        // A clip whose dir is "snd" gets the call_made arrow and the self name. Any other clip
        // gets call_received and the group's name.
        const bool mine = m.dir == QLatin1String("snd");
        auto *row = new QWidget;
        auto *rl = new QHBoxLayout(row);
        rl->setContentsMargins(0, kit::space::hair, 0, kit::space::hair);
        rl->addWidget(iconLabel(mine ? QStringLiteral("call_made") : QStringLiteral("call_received"), 20,
                                mine ? palette::secondary : palette::primary));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        // Cut to the row: a long group name must not push the play button out of view.
        for (PlainLabel *l :
             {styledLabel(mine ? callstexts::self() : groupName, callstyle::kTelsizText),
              styledLabel(walkietalkietexts::telsizClipSubtitle(), callstyle::kTelsizSmall)}) {
            l->setElide(Qt::ElideRight);
            texts->addWidget(l);
        }
        rl->addLayout(texts, 1);
        // When the service gives no full url, `url` stays empty and the row's button does nothing
        // when clicked.
        const QUrl full = tivu().fileFull(*m.fileUrl());
        const QString url = full.isEmpty() ? QString() : full.toString();
        // This compares against the same string `_play` stores, so the row of the clip now playing
        // shows the stop icon.
        const bool playing = !url.isEmpty() && _playingUrl && *_playingUrl == url;
        auto *play = new QPushButton(
            icon(playing ? QStringLiteral("stop") : QStringLiteral("play_arrow"), palette::primary),
            QString());
        play->setObjectName(QStringLiteral("play"));
        play->setProperty("playing", playing);
        play->setIconSize(QSize(28, 28));
        play->setFlat(true);
        play->setCursor(Qt::PointingHandCursor);
        play->setToolTip(walkietalkietexts::telsizClipSubtitle());
        // `_play` ends in `_redraw`, which deletes this row and its button. Deferring it by one
        // event-loop turn keeps the button alive until its clicked signal has finished.
        connect(play, &QPushButton::clicked, this, [this, url] {
            if (!url.isEmpty())
                QTimer::singleShot(0, this, [this, url] { _play(url); });
        });
        rl->addWidget(play);
        // Inserting at index `i` puts each row before the stretch and keeps the rows in the clips'
        // order.
        _clipLayout->insertWidget(i, row);
        row->show();
    }
}

void TelsizTab::_transcriptView(const TelsizInfo &info)
{
    // Text that is only whitespace counts as empty and shows the empty note.
    const QString text = info.text.trimmed();
    _transcriptEmpty->setVisible(text.isEmpty());
    _transcriptText->setVisible(!text.isEmpty());
    // When the text is unchanged, returning here keeps the reader's scroll position and selection
    // across redraws.
    if (text.isEmpty() || _transcriptText->toPlainText() == text)
        return;
    _transcriptText->setPlainText(text);
    // `setPlainText` drops any block format, so the 150% line height is merged over the whole
    // document after every new text.
    QTextCursor c(_transcriptText->document());
    c.select(QTextCursor::Document);
    QTextBlockFormat f;
    f.setLineHeight(150, QTextBlockFormat::ProportionalHeight);
    c.mergeBlockFormat(f);
    // The view goes to the end so the newest transcript lines are in sight.
    _transcriptText->moveCursor(QTextCursor::End);
    _transcriptText->verticalScrollBar()->setValue(_transcriptText->verticalScrollBar()->maximum());
}

void TelsizTab::_clearTranscript()
{
    const std::optional<Chat> chat = _shownChat();
    if (!chat)
        return;
    const QString group = chat->name;
    // The group name is copied into the confirm callback. Confirming therefore clears the group
    // that was shown when asked, even if the selection changes meanwhile.
    const QString question =
        QLatin1Char('"') + group + QLatin1Char('"') + walkietalkietexts::telsizClearQuestionTail();
    confirmDestructive(OverlayHost::of(this), walkietalkietexts::telsizClearTitle(), question,
                       scaffoldstexts::deleteAction(), [group] { tivu().telsizClear(group); });
}

} // namespace tivu
