#pragma once
// The organisations the user belongs to, with the user's role in each; new
// ones are created or joined by an invitation link or code.
#include <QList>

#include "core/records.h"
#include "ui/page.h"

class QVBoxLayout;

namespace tivu
{

class EmptyState;
class Overlay;

class OrganizationsScreen : public Page
{
    Q_OBJECT
public:
    explicit OrganizationsScreen(QWidget *parent = nullptr);
    ~OrganizationsScreen() override;

    Overlay *_createDialog();
    Overlay *_joinDialog();
    void rebuild();

    // For the tests.
    QList<QWidget *> rows() const { return _rows; }
    QWidget *emptyPanel() const { return _emptyPanel; }

private:
    QWidget *_scroll = nullptr;
    QVBoxLayout *_listLayout = nullptr;
    QWidget *_emptyPanel = nullptr;
    QList<QWidget *> _rows;
    QList<OrgInfo> _source;
    bool _built = false;
};

} // namespace tivu
