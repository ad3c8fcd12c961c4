/*
 * Builds the sheet in which a group's owner picks who may speak: everyone, or only the members
 * ticked. Edits go to a working copy shared by the check boxes' handlers and the save handler, so
 * nothing reaches the service until the save button is pressed. Save sends the group, the everyone
 * flag, the ticked speakers and the full member list through `telsizSetPerms`, then closes the
 * sheet. Closing without saving sends nothing.
 */
#include "calls/walkie_talkie/telsiz_perms_sheet.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

#include "calls/call/call_style.h"
#include "calls/calls_texts.h"
#include "calls/walkie_talkie/walkie_talkie_texts.h"
#include "core/service/tivu_service.h"
#include "records/records.h"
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

Overlay *showTelsizPermsSheet(QWidget *from, const QString &group, const TelsizInfo &info)
{
    // The working copy lives in a `shared_ptr` because the toggled and clicked lambdas outlive
    // this function, and all of them must read and write the same values.
    struct Work {
        bool everyone;
        QStringList speakers;
    };
    auto work = std::make_shared<Work>(Work{info.everyone, info.speakers});
    // The owner is taken out of the tickable members and shown on a row of its own as always
    // allowed.
    QStringList others = info.members;
    if (info.owner)
        others.removeAll(*info.owner);

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("telsizPerms"));
    auto *l = new QVBoxLayout(content);
    l->setContentsMargins(kit::space::l, kit::space::l, kit::space::l, kit::space::l);
    l->setSpacing(0);
    auto *title = new QHBoxLayout;
    title->addWidget(iconLabel(QStringLiteral("record_voice_over"), 22, palette::primary));
    title->addSpacing(kit::space::s);
    title->addWidget(styledLabel(walkietalkietexts::telsizPermsTitle(), callstyle::kTelsizTitle));
    title->addStretch();
    l->addLayout(title);
    l->addSpacing(kit::space::xxs);
    l->addWidget(styledLabel(walkietalkietexts::telsizPermsQuestion(), callstyle::kHint));
    l->addSpacing(kit::space::s);
    auto *everyone = new QCheckBox(walkietalkietexts::telsizEveryone());
    everyone->setObjectName(QStringLiteral("everyone"));
    everyone->setChecked(work->everyone);
    theme::setFontPx(everyone, theme::kBodyPx, QFont::DemiBold);
    l->addWidget(everyone);
    l->addWidget(styledLabel(walkietalkietexts::telsizEveryoneHint(), callstyle::kNote));

    auto *list = new QWidget;
    auto *ll = new QVBoxLayout(list);
    ll->setContentsMargins(0, kit::space::s, 0, 0);
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    ll->addWidget(line);
    auto *ownerRow = new QHBoxLayout;
    ownerRow->addWidget(iconLabel(QStringLiteral("star"), 20, palette::secondary));
    // Without a known owner, the row shows the self text before the founder tail.
    ownerRow->addWidget(
        styledLabel(info.owner.value_or(callstexts::self()) + walkietalkietexts::telsizFounderTail(),
                    callstyle::kTelsizText));
    ownerRow->addStretch();
    ownerRow->addWidget(styledLabel(walkietalkietexts::telsizAlways(), callstyle::kNote));
    ll->addLayout(ownerRow);
    // When the owner is the only member, a note stands in for the empty list.
    if (others.isEmpty())
        ll->addWidget(styledLabel(walkietalkietexts::telsizNoMembers(), callstyle::kEmptyLine));
    for (const QString &m : std::as_const(others)) {
        auto *box = new QCheckBox(m);
        box->setObjectName(QStringLiteral("member"));
        // Members already in `speakers` start ticked.
        box->setChecked(work->speakers.contains(m));
        QObject::connect(box, &QCheckBox::toggled, box, [work, m](bool on) {
            if (on) {
                // The contains check keeps `speakers` free of duplicates. On untick, `removeAll`
                // drops every copy of the name.
                if (!work->speakers.contains(m))
                    work->speakers << m;
            } else {
                work->speakers.removeAll(m);
            }
        });
        ll->addWidget(box);
    }
    // The member list is hidden while everyone may speak. Its ticks stay in `work` and are still
    // sent on save.
    list->setVisible(!work->everyone);
    l->addWidget(list);
    // Using `list` as the context ends this connection when the list is destroyed.
    QObject::connect(everyone, &QCheckBox::toggled, list, [work, list](bool on) {
        work->everyone = on;
        list->setVisible(!on);
    });
    l->addSpacing(kit::space::sm);
    auto *save = new QPushButton(scaffoldstexts::saveAction());
    save->setObjectName(QStringLiteral("save"));
    save->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border-radius: 8px;"
                                       " padding: %3px; font-weight: 600; }")
                            .arg(palette::primary.name(), callstyle::kOnDark.name())
                            .arg(kit::space::sm));
    l->addWidget(save);
    const QStringList members = info.members;
    Overlay *shown = showSheet(OverlayHost::of(from), content);
    // The `QPointer` turns null once the overlay is destroyed, so a late save does not touch a
    // closed sheet.
    QPointer<Overlay> sheet = shown;
    QObject::connect(save, &QPushButton::clicked, save, [work, group, members, sheet] {
        // Speakers are sent as edited even when everyone is chosen, and the full members list goes
        // with them.
        tivu().telsizSetPerms(group, work->everyone, work->speakers, members);
        if (sheet)
            sheet->close();
    });
    return shown;
}

} // namespace tivu
