#pragma once
// The dialog that creates or edits an AI agent: name, persona and one of the
// offered emoji icons. Saving sends one command; the list changes with the
// server's next list.
#include <QList>
#include <QStringList>

#include <optional>

#include "records/records.h"
#include "ui/scaffolds/form_dialog.h"

class QAbstractButton;
class QLineEdit;
class QPlainTextEdit;

namespace tivu
{

class Overlay;

// The twelve icons offered, in order; each is kept whole, with its joiners and
// variation selectors.
const QStringList &agentIcons();

class AgentDialog : public FormDialog
{
    Q_OBJECT
public:
    explicit AgentDialog(const std::optional<AiAgent> &existing, QWidget *parent = nullptr);

    QLineEdit *nameInput() const { return _name; }
    QPlainTextEdit *personaInput() const { return _persona; }
    QString selectedIcon() const { return _icon; }
    // The button of an offered icon (nullptr for others).
    QAbstractButton *iconButton(const QString &icon) const;
    void selectIcon(const QString &icon);

    // Sends createAgent or updateAgent. False (nothing sent, the dialog stays)
    // when the name is blank, or offline, where the offline text is shown so
    // that nothing typed is lost.
    bool save() override;

private:
    void restyleIcons();

    std::optional<AiAgent> _existing;
    QString _icon;
    QLineEdit *_name = nullptr;
    QPlainTextEdit *_persona = nullptr;
    QList<QAbstractButton *> _iconButtons;
};

Overlay *openAgentDialog(QWidget *from, const std::optional<AiAgent> &existing);
// "\"name\" silinsin mi?" with "Vazgeç" and a red "Sil" that deletes the agent.
Overlay *confirmDeleteAgent(QWidget *from, const AiAgent &agent);

} // namespace tivu
