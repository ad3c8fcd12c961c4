#pragma once
// The organisations the user belongs to, with the user's role in each; new
// ones are created or joined by an invitation link or code.
#include <QList>

#include "records/records.h"
#include "ui/scaffolds/list_page.h"

namespace tivu
{

class EmptyState;
class Overlay;

class OrganizationsScreen : public ListPage
{
    Q_OBJECT
public:
    explicit OrganizationsScreen(QWidget *parent = nullptr);
    ~OrganizationsScreen() override;

    Overlay *_createDialog();
    Overlay *_joinDialog();
    void rebuild();

    // For the tests.
    QList<QWidget *> rows() const { return _list->rows(); }
    QWidget *emptyPanel() const { return _emptyPanel; }

private:
    RowColumn *_list = nullptr;
    QWidget *_emptyPanel = nullptr;
    ListSnapshot<OrgInfo> _source;
};

} // namespace tivu
